#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace lumora {

// What the product-change window, the finish-choice dialog and the older new-book dialog ask
// of the application shell. The application delegate answers it. Every call comes on the main
// thread except getImageInfoOfParam and getBannerInfo, which the picture loaders call on their
// own threads.
class ProductChangeHost {
public:
    virtual ~ProductChangeHost() = default;

    // A modal alert with one button; the texts are looked up already.
    virtual void runAlert(const QString& title, const QString& message, const QString& button) = 0;
    // A modal question; the index of the button chosen (0 the default).
    virtual int askQuestion(const QString& title, const QString& message, const QStringList& buttons) = 0;
    // Opens an address in the user's browser.
    virtual void openUrl(const QString& url) = 0;
    // {"url", "checksum"} of the service's picture of that name; empty when none.
    virtual QVariantMap getImageInfoOfParam(const QString& name) = 0;
    // The service's banners: key -> {"link", "img", "checksum"}, the keys in reply order into
    // `vals`; nothing when the service gives no list.
    virtual std::optional<QVariantMap> getBannerInfo(QStringList* vals) = 0;
};

} // namespace lumora
