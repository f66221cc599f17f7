#pragma once

#include <QString>
#include <QVariantMap>

#include <atomic>
#include <optional>

namespace lumora {

// What the print output asks of the ordering subsystem and the shell: the two PDF uploads of an
// order, the alerts of a failed run, and the current language's code page for the info page.
// The application installs the ordering client's implementation; until then (and without one)
// an upload gets no reply. The alerts default to message boxes on the main thread.
class KROOutputServices {
public:
    virtual ~KROOutputServices() = default;

    // The print PDF ("MP_PDF_UPLOAD"): the reply's root attributes ("result", "lorid"), or
    // nothing when no reply could be read. A set `cancel` (the run's stop) ends the transfer.
    virtual std::optional<QVariantMap> orderPdfUploadNew(const QString& path, const QVariantMap& authUserDict,
                                                         const std::atomic<bool>* cancel = nullptr);
    // The confirmation PDF ("MP_PDF_UPLOAD2"), tagged with the print PDF's identifier.
    virtual std::optional<QVariantMap> orderPdfUploadNew2(const QString& path, const QVariantMap& authUserDict,
                                                          const QString& lorId, const std::atomic<bool>* cancel = nullptr);
    // The order form's PDF ("PDF_UPLOAD") with the order data's "clientID", "cartID" and
    // "orderNo": 0 uploaded; 1 refused and the user chose to retry; 2 refused and declined; 3 no
    // reply (each after its alert). Without an order client: 3.
    virtual int pdfUpload(const QString& path, const QVariantMap& orderData);
    // The order server refused with this result code.
    virtual void showNewAPIErrorMsg(int code);
    // The order server gave no readable reply.
    virtual void showConnectionError();
    // The order's PDFs could not be written, so nothing was sent.
    virtual void showOrderPdfFailure();
    // The user stopped the order's run: the order was not sent.
    virtual void showOrderNotSent();
    // A definition file that is missing or fails its checksum ("STR_LANG_ERR_XML_FAILED") or
    // that cannot be read ("STR_LANG_ERR_XML_READ_FAILED"), naming its path.
    virtual void showDefinitionAlert(const QString& messageKey, const QString& path);
    // "pdfencoding" of the current language's information; 0 when it names none.
    virtual int languagePdfEncoding() const { return 0; }

    // The installed services; a default instance (no uploads, message boxes) when none is.
    static KROOutputServices& instance();
    static void setInstance(KROOutputServices* services);
};

} // namespace lumora
