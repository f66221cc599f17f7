#pragma once

#include "app/delegate/KROAppllicationDelegate.h"
#include "product/change/ProductChangeHost.h"

namespace lumora {

// The application delegate's side of the product-change window: it runs the window for the
// change-book-type command (shown, modal) or for the template route's finish change (never
// shown), answers the window's questions from the delegate, and hands the results back.
class KROProductChangeConnection : public ProductChangeHost {
public:
    explicit KROProductChangeConnection(KROAppllicationDelegate& delegate) : delegate_(delegate) {}

    // Finish index -1: the window shown modally; code 1 when confirmed. Otherwise the window set
    // up unseen, the finish set by that position and the results computed (code 1).
    KROAppllicationDelegate::ChangeBookResult run(int finishIndex);

    void runAlert(const QString& title, const QString& message, const QString& button) override;
    int askQuestion(const QString& title, const QString& message, const QStringList& buttons) override;
    void openUrl(const QString& url) override;
    QVariantMap getImageInfoOfParam(const QString& name) override;
    std::optional<QVariantMap> getBannerInfo(QStringList* vals) override;

private:
    KROAppllicationDelegate& delegate_;
};

} // namespace lumora
