#pragma once

#include "output/driver/KROOutputServices.h"

#include <atomic>

namespace lumora {

// The order client as the print output sees it: the two uploads of an order run, the alerts of
// a refused or unanswered upload, and the current language's code page for the info page. The
// application installs one for its lifetime.
class LOROrderClient : public KROOutputServices {
public:
    std::optional<QVariantMap> orderPdfUploadNew(const QString& path, const QVariantMap& authUserDict,
                                                 const std::atomic<bool>* cancel = nullptr) override;
    std::optional<QVariantMap> orderPdfUploadNew2(const QString& path, const QVariantMap& authUserDict,
                                                  const QString& lorId, const std::atomic<bool>* cancel = nullptr) override;
    int pdfUpload(const QString& path, const QVariantMap& orderData) override;
    void showNewAPIErrorMsg(int code) override;
    // The connection alert of the last upload that got no reply.
    void showConnectionError() override;
    void showOrderNotSent() override;
    int languagePdfEncoding() const override;

private:
    std::atomic<qint64> lastErrNum_{1};
};

} // namespace lumora
