// Feeds arbitrary bytes to the readers of the order server's replies.
#include "order/form/LOROrderReplies.h"
#include "order/road/LOROrderAPI.h"
#include "order/store/LOROrderStore.h"
#include "platform/XmlDocument.h"
#include "platform/XmlNode.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Parses the input once and hands the resulting document to one reply reader after another, so
// they all work on the same tree. The token reader takes text instead, so it also sees input that
// gives no document. Results are dropped: a run fails only by a crash or a sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    qint64 errNum = 0;
    const std::unique_ptr<lumora::XmlDocument> reply = lumora::LOROrderAPI::replyDocument(bytes, &errNum);
    QString message;
    (void)lumora::LOROrderStore::tokenFromReply(QVariant(QString::fromUtf8(bytes)), &message);
    // The readers below take the document by reference, so without one the run ends here.
    if (!reply)
        return 0;
    qint64 code = 0;
    (void)lumora::LOROrderAPI::resultCode(*reply, &code);
    (void)lumora::LOROrderAPI::sessionAuthUserDict(*reply);
    (void)reply->rootElement().attributes();
    (void)lumora::LOROrderReplies::regOrderInfoDict(*reply);
    (void)lumora::LOROrderReplies::getOptionsDict(*reply);
    (void)lumora::LOROrderReplies::getOrderNoDict(*reply);
    (void)lumora::LOROrderReplies::updSettlingDict(*reply);
    (void)lumora::LOROrderReplies::reqSettlingDict(*reply);
    (void)lumora::LOROrderReplies::addressFromZipReply(*reply);
    (void)lumora::LOROrderReplies::getDeliveryDateWithXml(*reply);
    return 0;
}
