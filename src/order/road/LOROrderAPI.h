#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace lumora {

class XmlDocument;

// One field of an order-server command; the fields are sent in the order of the list.
struct LOROrderParam {
    QString name;
    QString value;
};

// The order-server client: class-level operations only. Every request returns when its reply is
// read. The uploads run on the calling thread (the PDF output driver's worker); a form command
// called on the main thread (the log-in, the automatic log-in) is sent and read on a thread of
// its own while the main thread's event loop keeps the windows painting and the timers firing,
// the user's input waiting. Addresses come from the system settings' "URL" section, with
// built-in addresses where it names none; certificates are always verified and only https
// (plain http to a loopback host) is sent. Form values are percent-encoded by the command
// builders; the transport adds no encoding. Passwords and form bodies are never logged.
class LOROrderAPI {
public:
    LOROrderAPI() = delete;
    using Params = QList<LOROrderParam>;

    // --- transport ---
    // Error numbers: 0 no transport error (also when the reply is no UTF-8: no document),
    // 1 the request failed (for uploads: all five attempts, or the run was stopped), 2 the reply
    // is no XML document; an HTTP status outside 2xx is the status itself (100 to 599): the
    // server answered that it did not do the command, whatever the body says.
    static std::unique_ptr<XmlDocument> postAPI(const Params& params, qint64* errNum, const QString& typeKey);
    static std::unique_ptr<XmlDocument> orderAPI(const Params& params, qint64* errNum);
    static std::unique_ptr<XmlDocument> newOrderAPI(const Params& params, const QString& paramCmd, qint64* errNum);
    static std::unique_ptr<XmlDocument> newPostAPI(const Params& params, qint64* errNum, const QString& typeKey,
                                                   const QString& paramCmd);
    // Multipart uploads, streamed from the files: texts in Shift_JIS to the newer interface's
    // address plus the command, or in UTF-8 to "EXTENDORDER".
    static std::unique_ptr<XmlDocument> pdfFileUpload(const Params& params, qint64* errNum);
    // A set `cancel` ends an upload within a second, also between its attempts (error number 1).
    static std::unique_ptr<XmlDocument> newPdfFileUpload(const Params& params, const QString& paramCmd,
                                                         qint64* errNum, const std::atomic<bool>* cancel = nullptr);
    static std::unique_ptr<XmlDocument> getXmlDocFromUrl(const QString& url);
    // The same requests to a complete address.
    static std::unique_ptr<XmlDocument> postTo(const QString& address, const Params& params, qint64* errNum);
    static std::unique_ptr<XmlDocument> uploadTo(const QString& address, const Params& params, bool utf8,
                                                 qint64* errNum, const std::atomic<bool>* cancel = nullptr);
    // The HTTP status an error number stands for; 0 when it stands for none.
    static int httpStatusOf(qint64 errNum) { return errNum >= 100 && errNum <= 599 ? int(errNum) : 0; }
    // A reply's bytes as a document: none when they are no UTF-8 (error number untouched) or
    // no well-formed XML (error number 2).
    static std::unique_ptr<XmlDocument> replyDocument(const QByteArray& bytes, qint64* errNum);

    // The address of a settings key of the "URL" section, or its built-in address.
    static QString baseAddress(const QString& typeKey);
    // The form body: "name=value" pairs joined by "&", in Shift_JIS.
    static std::optional<QByteArray> formBody(const Params& params);
    // A reply's "result": false when the root carries none or it is no integer; such a reply
    // is no answer.
    static bool resultCode(const XmlDocument& reply, qint64* code);

    // --- the main road's commands ---
    // Command results: 0 answered with "result" 0; 1 refused and the user chose to try again;
    // 2 refused and declined; 3 no reply (the connection alert was shown).
    static int sessionAuthUser(QVariantMap* session);
    static Params makeDictOfMpAuthUser();
    static Params makeDictOfAuthUser();
    static QVariantMap sessionAuthUserDict(const XmlDocument& reply);
    static std::unique_ptr<XmlDocument> orderPdfUploadNew(const QString& path, const QVariantMap& authUserDict,
                                                          qint64* errNum = nullptr,
                                                          const std::atomic<bool>* cancel = nullptr);
    static Params makeDictOfMpPdfUpload(const QString& path, const QVariantMap& authUserDict);
    static std::unique_ptr<XmlDocument> orderPdfUploadNew2(const QString& path, const QVariantMap& authUserDict,
                                                           const QString& lorId, qint64* errNum = nullptr,
                                                           const std::atomic<bool>* cancel = nullptr);
    static Params makeDictOfMpPdfUpload2(const QString& path, const QVariantMap& authUserDict, const QString& lorId);
    static int getAutoLoginUrl(const QString& sessionId, QString* url);
    // The older upload ("PDF_UPLOAD") of one file, and of several with "orderNo0", "orderNo1"...,
    // in turn until one is refused (its result is the answer).
    static int pdfUpload(const QString& path, const QVariantMap& orderData);
    static int orderPdfUpload(const QStringList& paths, const QVariantMap& orderData);

    // "TITLE": the file name without its extension, its first 80 characters (never half a
    // surrogate pair).
    static QString uploadTitle(const QString& albumPath);
    // "FINISH" of a finish key; empty when the table has none.
    static QString finishCode(const QString& finishKey);

    // --- alerts (modal on the main thread; message "STR_ORDER_CLOSE_ERR_TITLE") ---
    // No reply (1): the connection text; a failed status: the server answered with an error,
    // named; an unreadable reply: that the answer could not be read.
    static void showErrorMsg(qint64 errNum);
    static void showNewAPIErrorMsg(qint64 code);
    static int showNewAPIErrorMsg2(qint64 code, const QString& errMsg);
    static int showAPIErrorMsg(qint64 code, const QString& errMsg);
    static int showAPIErrorMsg2(const QString& message, const QString& errMsg);
    // "%@", "%d" and "%ld" marks filled from the left in one pass.
    static QString formatMessage(const QString& format, const QStringList& values);

    // --- what tests and the shell tune ---
    struct Tuning {
        int formTimeoutMs = 60000;        // a form POST, whole
        int uploadStallTimeoutMs = 60000; // an upload that moves no byte for this long
        int connectTimeoutMs = 15000;
        int uploadAttempts = 5;
        int retryPauseMs = 5000;
        // Waits between upload attempts; sleeps on the calling thread unless set.
        std::function<void(int ms)> pause;
    };
    static Tuning tuning();
    static void setTuning(const Tuning& tuning);

    // An alert as shown: message, informative text and button titles; the answer is the index
    // of the button chosen. The presenter runs on the main thread; tests set one.
    struct Alert {
        QString message;
        QString informativeText;
        QStringList buttons;
    };
    using AlertPresenter = std::function<int(const Alert&)>;
    static void setAlertPresenter(AlertPresenter presenter);
    static int runAlert(const Alert& alert);
};

} // namespace lumora
