/*
 * Turns the order form's maps, or the wizard's OrderInfoManager, into one ordered parameter list,
 * sends it and translates the outcome into a command result. The two builders share the helpers
 * for orderer, payment, application, destination and options, and differ in how they describe the
 * books. Both registrations then run through registration(), which also stores the orderer's name
 * and telephone. Settlement is a separate step that needs a client and a cart number; for a card
 * it first exchanges the card data for a token and sends only the token to the order server.
 */
#include "order/form/LOROrderRegistration.h"

#include "model/album/KROAlbumObject.h"
#include "order/form/LOROrderFormCommands.h"
#include "order/form/LOROrderReplies.h"
#include "order/road/LOROrderResultCodes.h"
#include "order/road/LOROrderServices.h"
#include "order/store/LOROrderStore.h"
#include "order/wizard/OrderInfoManager.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "platform/XmlDocument.h"
#include "services/KROConfigurationData.h"

namespace lumora {

namespace {

using Params = LOROrderAPI::Params;

QString text(const char* key) { return localizedString(QLatin1String(key)); }

// Every value travels percent-encoded: plain digits and letters stay as they are, and no value
// can add a field of its own.
void add(Params* params, const QString& name, const QVariant& value)
{
    // A missing value leaves the whole field out of the request, whereas an empty but present text
    // still sends the field. Callers rely on this to pass optional values without testing them
    // first.
    if (!value.isValid() || value.isNull())
        return;
    params->append({name, LOROrderFormCommands::encoded(value.toString())});
}

void addNumber(Params* params, const QString& name, const QVariant& value)
{
    // The value passes through an integer, so "007" is sent as "7" and text that is no number as
    // "0". The digits need no encoding.
    if (value.isValid() && !value.isNull())
        params->append({name, QString::number(value.toLongLong())});
}

// Two parts of a post code sent as one; nothing when both are missing.
QVariant joined(const QVariantMap& map, const char* first, const char* second)
{
    const QVariant a = map.value(QLatin1String(first));
    const QVariant b = map.value(QLatin1String(second));
    // One missing half is tolerated and counts as empty text. "123" and "4567" give "1234567";
    // with both halves missing the invalid result makes add() leave the field out.
    if (!a.isValid() && !b.isValid())
        return {};
    return a.toString() + b.toString();
}

const KROAlbumObject* orderAlbum(qint64 n)
{
    // Null when there is no LOROrderServices instance, so callers test the album before using it.
    // The album is only borrowed here.
    const LOROrderServices* services = LOROrderServices::instance();
    return services ? services->orderAlubum(n) : nullptr;
}

QVariantMap bookAttributes(const KROAlbumObject& album)
{
    return album.userDefDict().value(QStringLiteral("BookAttributes")).toMap();
}

void addOrderer(Params* params, const QVariantMap& orderer, const QVariant& deliveryFlag)
{
    // The parameter names equal the keys of the map, so one list serves for both. The post code is
    // the exception: it is stored in two halves and sent as one field, which is why the list is
    // split around it.
    for (const char* key : {"ORDER_NAME1", "ORDER_NAME2", "ORDER_NAME_F1", "ORDER_NAME_F2", "ORDER_BIRTHDAY", "ORDER_SEX"})
        add(params, QLatin1String(key), orderer.value(QLatin1String(key)));
    add(params, QStringLiteral("ORDER_ZIP"), joined(orderer, "ORDER_ZIP1", "ORDER_ZIP2"));
    for (const char* key : {"ORDER_ADR", "ORDER_TEL", "MAILTYPE", "MAIL"})
        add(params, QLatin1String(key), orderer.value(QLatin1String(key)));
    add(params, QStringLiteral("DELIVERYFLG"), deliveryFlag);
}

void addPayment(Params* params, const QVariant& couponCode, const QVariant& payment, const QVariant& combini)
{
    params->append({QStringLiteral("DELIVERYTYPE1"), QStringLiteral("0")});
    add(params, QStringLiteral("COUPONCD"), couponCode);
    add(params, QStringLiteral("PAYMENT"), payment);
    // Only payment 2 carries a convenience-store choice. For another payment COMBINI is still
    // sent, but empty, so a choice left over in the map from an earlier selection does not travel
    // with the order. A missing payment converts to 0 and takes the empty branch as well.
    if (payment.toLongLong() == 2)
        addNumber(params, QStringLiteral("COMBINI"), combini);
    else
        params->append({QStringLiteral("COMBINI"), QStringLiteral("")});
}

void addApplication(Params* params, const QVariantMap& appInfo)
{
    params->append({QStringLiteral("CLIENTID"), QStringLiteral("KN2")});
    params->append({QStringLiteral("MODULE"), QStringLiteral("MacLumoraEditor")});
    add(params, QStringLiteral("MAJOR"), appInfo.value(QStringLiteral("AppMajorVersion")));
    add(params, QStringLiteral("MINOR"), appInfo.value(QStringLiteral("AppMinorVersion")));
    add(params, QStringLiteral("RELEASE"), appInfo.value(QStringLiteral("AppRevisionVersion")));
    add(params, QStringLiteral("BUILD"), appInfo.value(QStringLiteral("AppBuildVersion")));
}

// The books go to the other address when the delivery flag is set, else to the orderer.
void addDestination(Params* params, const QVariantMap& orderer, const QVariantMap& destination, bool other)
{
    // The two arrays are read in parallel: entry k of the orderer's keys fills entry k of the
    // destination fields, for example ORDER_TEL for DEST_TEL1. A field added to one needs its
    // partner at the same place in the other, and the loop bound raised with it.
    const char* const destKeys[] = {"DEST_NAME11", "DEST_NAME21", "DEST_NAME_F11", "DEST_NAME_F21", "DEST_TEL1", "DEST_ADR1"};
    const char* const ordererKeys[] = {"ORDER_NAME1", "ORDER_NAME2", "ORDER_NAME_F1", "ORDER_NAME_F2", "ORDER_TEL", "ORDER_ADR"};
    for (int k = 0; k < 6; ++k)
        add(params, QLatin1String(destKeys[k]),
            other ? destination.value(QLatin1String(destKeys[k])) : orderer.value(QLatin1String(ordererKeys[k])));
    // DEST_ZIP1 carries the complete post code in both cases; the second half is appended to it
    // and gets no field of its own.
    add(params, QStringLiteral("DEST_ZIP1"),
        other ? joined(destination, "DEST_ZIP1", "DEST_ZIP2") : joined(orderer, "ORDER_ZIP1", "ORDER_ZIP2"));
}

void addOptions(Params* params, const QVariantMap& options)
{
    const QVariant count = options.value(QStringLiteral("SUBITEMCOUNT"));
    add(params, QStringLiteral("SUBITEMCOUNT"), count);
    const QVariantList entries = options.value(QStringLiteral("optionInfoArray")).toList();
    // The count is sent even when it is 0, but then no option fields follow, even if entries are
    // still in the list. Once past this test the length of the list, not the count, decides how
    // many are written.
    if (count.toLongLong() <= 0 || entries.isEmpty())
        return;
    // Field numbers start at 1 while the list starts at 0: the entry at index 0 becomes SUBITEMCD1
    // and COPYCOUNT1.
    for (qsizetype n = 1; n <= entries.size(); ++n) {
        const QVariantMap entry = entries[n - 1].toMap();
        add(params, QStringLiteral("SUBITEMCD%1").arg(n), entry.value(QStringLiteral("SUBITEMCD")));
        add(params, QStringLiteral("COPYCOUNT%1").arg(n), entry.value(QStringLiteral("COPYCOUNT")));
    }
}

// Shared end of both registrations. `reply` may be null and is written only when the server
// accepts the order; `wizard` does no more than enable the separate handling of 9230.
int registration(const Params& params, const QVariantMap& orderer, QVariantMap* reply, bool wizard)
{
    qint64 code = 0;
    std::unique_ptr<XmlDocument> document;
    const int sent = LOROrderFormCommands::send(params, &code, &document);
    // The orderer's name and telephone are kept whatever the server made of the order: they are
    // what the user gave, and the next order starts from them.
    LOROrderRegistration::updateAccount(orderer);
    // `document` is filled only when send() answers 0, so this return has to come before it is
    // dereferenced. The connection alert has already been shown by then.
    if (sent != 0)
        return 3;
    if (code == 0) {
        if (reply)
            *reply = LOROrderReplies::regOrderInfoDict(*document);
        return 0;
    }
    // This alert has a single button, so there is no retry to choose and the answer is fixed at 2.
    // Returning here also keeps the "OrderError" notification from being posted. From the order
    // form the same code takes the general path below.
    if (wizard && code == 9230) {
        LOROrderAPI::runAlert({text("STR_ORDER_CLOSE_ERR_TITLE"),
                               LOROrderAPI::formatMessage(text("STR_ERROR_ORDER_API_FAILED_REG_INF_TERMINATION"),
                                                          {text("STR_ERROR_API_RETURN_FAILD"), QString::number(code),
                                                           GetNewErrMsgDict().value(code)}),
                               {text("STR_COMMON_OK_BTN")}});
        return 2;
    }
    // The alert comes first and its answer, retry or decline, is kept while the notification goes
    // out. Observers therefore hear of the refusal even when the user has chosen to retry.
    const int result = LOROrderAPI::showAPIErrorMsg(code, text("STR_ERROR_ORDER_API_FAILED_REG_INF"));
    NotificationCenter::defaultCenter().post(QStringLiteral("OrderError"), {}, {{QStringLiteral("CODE"), code}});
    return result;
}

} // namespace

Params LOROrderRegistration::regOrderInfoParams(const QVariantMap& account, const QVariantMap& dataInfo1,
                                                const QVariantMap& dataInfo2, const QVariantMap& appInfo,
                                                const QVariantMap& productInfo)
{
    const QVariantMap itemInfo = dataInfo2.value(QStringLiteral("itemInfo")).toMap();
    const QVariantMap orderer = dataInfo2.value(QStringLiteral("orderInfo")).toMap();
    const QVariantMap destination = dataInfo2.value(QStringLiteral("destInfo")).toMap();
    const QVariantMap payInfo = dataInfo2.value(QStringLiteral("payInfo")).toMap();
    const QVariantMap dateTime = dataInfo2.value(QStringLiteral("dlvDateTimeInfo")).toMap();
    // The flag is read from the destination map here, while the wizard keeps it with the orderer's
    // address. It is used twice: sent as DELIVERYFLG and, further down, to choose whose address
    // fills the DEST fields.
    const QVariant deliveryFlag = destination.value(QStringLiteral("DELIVERYFLG"));
    // The form orders a single book, so only album 0 is asked for. If it is missing, the request
    // is still built, just without TEMPLATE.
    const KROAlbumObject* album = orderAlbum(0);

    Params params = LOROrderFormCommands::withHeader("REG_ORDERINF", {});
    add(&params, QStringLiteral("CID"), account.value(QStringLiteral("clientID")));
    addOrderer(&params, orderer, deliveryFlag);
    // With exactly one item and one delivery, the fields carry no book number here, unlike ITEMCD1
    // or COPYCOUNT1_1 in the wizard's request.
    params.append({QStringLiteral("ITEMCOUNT"), QStringLiteral("1")});
    addNumber(&params, QStringLiteral("ITEMCD"), productInfo.value(QStringLiteral("ProductCode")));
    add(&params, QStringLiteral("PURPOSE"), itemInfo.value(QStringLiteral("PURPOSE")));
    add(&params, QStringLiteral("SHOWSTATUS"), itemInfo.value(QStringLiteral("SHOWSTATUS")));
    params.append({QStringLiteral("DELIVCOUNT"), QStringLiteral("1")});
    params.append({QStringLiteral("DELIVNO"), QStringLiteral("1")});
    // The order form orders one book whose product code names its finish; the field is fixed.
    params.append({QStringLiteral("FINISH"), QStringLiteral("S")});
    add(&params, QStringLiteral("COPYCOUNT"), dataInfo1.value(QStringLiteral("COPYCOUNT")));
    params.append({QStringLiteral("DELIVERYCOUNT"), QStringLiteral("1")});
    if (album)
        params.append({QStringLiteral("TEMPLATE"), QString::number(album->bookItemCode())});
    const QVariant coupon = dataInfo1.value(QStringLiteral("COUPONCD"));
    // The coupon is brought into groups of five before it is sent, so "1234567890" leaves as
    // "12345-67890". A missing coupon stays missing through both conversions, and COUPONCD is then
    // left out.
    const std::optional<QString> normalised =
        LOROrderReplies::checkCouponCD(coupon.isValid() && !coupon.isNull() ? std::optional<QString>(coupon.toString())
                                                                           : std::nullopt);
    addPayment(&params, normalised ? QVariant(*normalised) : QVariant(), payInfo.value(QStringLiteral("PAYMENT")),
               payInfo.value(QStringLiteral("COMBINI")));
    addApplication(&params, appInfo);
    add(&params, QStringLiteral("DELIVERY_DATE"), dateTime.value(QStringLiteral("DELIVERY_DATE")));
    add(&params, QStringLiteral("DELIVERY_TIME"), dateTime.value(QStringLiteral("DELIVERY_TIME")));
    // Any flag other than 0 selects the other address; a missing flag converts to 0 and so means
    // the orderer's own.
    addDestination(&params, orderer, destination, deliveryFlag.toLongLong() != 0);
    addOptions(&params, dataInfo2.value(QStringLiteral("optionInfo")).toMap());
    return params;
}

Params LOROrderRegistration::regOrderInfo2Params(const QVariantMap& account, const OrderInfoManager& order,
                                                 const QVariantMap& appInfo)
{
    const QVariantMap orderer = order.addressData();
    const QVariantMap credit = order.creditData();
    const QVariant deliveryFlag = orderer.value(QStringLiteral("DELIVERYFLG"));

    Params params = LOROrderFormCommands::withHeader("REG_ORDERINF", {});
    add(&params, QStringLiteral("CID"), account.value(QStringLiteral("clientID")));
    addOrderer(&params, orderer, deliveryFlag);
    params.append({QStringLiteral("ITEMCOUNT"), QString::number(order.bookDatasCount())});
    for (qint64 i = 0; i < order.bookDatasCount(); ++i) {
        const OrderBookData* book = order.bookDataFromIndex(i);
        // Book i and order album i describe the same item: the first holds the user's choices, the
        // second the product, finish and template. Their orders must agree, otherwise one book's
        // copies would be registered for another book's product.
        const KROAlbumObject* album = orderAlbum(i);
        if (!book || !album)
            continue;
        const QVariantMap attributes = bookAttributes(*album);
        // Names are numbered from 1 by the book's index, and fields that belong to a delivery get
        // a second number, fixed at 1. The book at index 1 thus writes ITEMCD2, PURPOSE2,
        // DELIVNO2_1 and COPYCOUNT2_1.
        const QString n = QString::number(i + 1);
        addNumber(&params, QStringLiteral("ITEMCD") + n,
                  attributes.value(QStringLiteral("Product")).toMap().value(QStringLiteral("ProductCode")));
        params.append({QStringLiteral("PURPOSE") + n, QString::number(book->purposeNum())});
        params.append({QStringLiteral("SHOWSTATUS") + n, book->galleryFlg() ? QStringLiteral("1") : QStringLiteral("0")});
        params.append({QStringLiteral("STORESALESFLG") + n, book->storesFlg() ? QStringLiteral("1") : QStringLiteral("0")});
        params.append({QStringLiteral("DELIVCOUNT") + n, QStringLiteral("1")});
        params.append({QStringLiteral("DELIVNO") + n + QStringLiteral("_1"), QStringLiteral("1")});
        // The album stores a finish key, which is translated into the server's code. A key that
        // yields no code leaves FINISH out for this book instead of sending it empty.
        const QString finish = LOROrderAPI::finishCode(attributes.value(QStringLiteral("FinishKey")).toString());
        if (!finish.isEmpty())
            params.append({QStringLiteral("FINISH") + n + QStringLiteral("_1"), finish});
        params.append({QStringLiteral("COPYCOUNT") + n + QStringLiteral("_1"), QString::number(book->bookNum())});
        if (!book->coverFinishCode().isNull())
            add(&params, QStringLiteral("COVER_FINISH") + n + QStringLiteral("_1"), book->coverFinishCode());
        // An item code of 0 or less counts as no template here, whereas the form's request sends
        // the code of any album it finds.
        if (album->bookItemCode() > 0)
            params.append({QStringLiteral("TEMPLATE") + n, QString::number(album->bookItemCode())});
    }
    params.append({QStringLiteral("DELIVERYCOUNT"), QStringLiteral("1")});
    // Coupon, payment and the wished delivery date and time come together from the wizard's credit
    // data; the form takes them from separate maps.
    addPayment(&params, credit.value(QStringLiteral("COUPONCD")), credit.value(QStringLiteral("PAYMENT")),
               credit.value(QStringLiteral("COMBINI")));
    addApplication(&params, appInfo);
    add(&params, QStringLiteral("DELIVERY_DATE"), credit.value(QStringLiteral("DELIVERY_DATE")));
    add(&params, QStringLiteral("DELIVERY_TIME"), credit.value(QStringLiteral("DELIVERY_TIME")));
    addDestination(&params, orderer, order.addressOtherData(), deliveryFlag.toLongLong() != 0);
    addOptions(&params, order.optionData());
    return params;
}

int LOROrderRegistration::regOrderInfo(const QVariantMap& account, const QVariantMap& dataInfo1,
                                       const QVariantMap& dataInfo2, QVariantMap* reply, const QVariantMap& appInfo,
                                       const QVariantMap& productInfo)
{
    // The orderer's map is needed twice: inside the parameters, and on its own for the account
    // update that follows the sending.
    return registration(regOrderInfoParams(account, dataInfo1, dataInfo2, appInfo, productInfo),
                        dataInfo2.value(QStringLiteral("orderInfo")).toMap(), reply, false);
}

int LOROrderRegistration::regOrderInfo2(const QVariantMap& account, const OrderInfoManager& order, QVariantMap* reply,
                                        const QVariantMap& appInfo, const QVariantMap& productInfo)
{
    (void)productInfo; // each book names its own product
    return registration(regOrderInfo2Params(account, order, appInfo), order.addressData(), reply, true);
}

void LOROrderRegistration::updateAccount(const QVariantMap& orderer)
{
    KROConfigurationData& store = KROConfigurationData::sharedInstance();
    // The whole category is read, changed and written back, because storing a map with only the
    // two new entries would drop the rest of the user information.
    QVariantMap info = store.configurationCategoryDictionary(KROConfigurationData::kUserInfo);
    info.insert(QStringLiteral("Name"), orderer.value(QStringLiteral("ORDER_NAME1")).toString() + QLatin1Char(' ')
                                            + orderer.value(QStringLiteral("ORDER_NAME2")).toString());
    QString tel = orderer.value(QStringLiteral("ORDER_TEL")).toString();
    // Only hyphens are removed: "03-1234-5678" is stored as "0312345678", while blanks or brackets
    // would stay.
    tel.remove(QLatin1Char('-'));
    // An orderer without a telephone number overwrites the stored one with empty text; the earlier
    // number is not kept.
    info.insert(QStringLiteral("Tel"), tel.isNull() ? QStringLiteral("") : tel);
    store.setConfigurationData(info, KROConfigurationData::kUserInfo);
    UserDefaults::standard().synchronize();
}

std::optional<QVariantMap> LOROrderRegistration::makeDictOfCardData(const QVariantMap& creditData)
{
    const QString number = creditData.value(QStringLiteral("CARDNO")).toString();
    // Both conditions must hold, so a number left in the map after switching to another payment is
    // not used. Expiry and security code are not tested: a missing one becomes empty text in the
    // result.
    if (creditData.value(QStringLiteral("PAYMENT")).toLongLong() != 3 || number.isEmpty())
        return std::nullopt;
    return QVariantMap{{QStringLiteral("card_number"), number},
                       {QStringLiteral("card_expire_month"), creditData.value(QStringLiteral("EXPIRE_M")).toString()},
                       {QStringLiteral("card_expire_year"), creditData.value(QStringLiteral("EXPIRE_Y")).toString()},
                       {QStringLiteral("security_code"), creditData.value(QStringLiteral("SECURITY_CODE")).toString()}};
}

// `creditData` must not be null and is changed by a card payment: its security code is gone
// afterwards, whether or not a token was obtained. A caller that repeats the settlement has to put
// the code in again. `out` may be null.
int LOROrderRegistration::reqSettling2(QVariantMap* creditData, QVariantMap* out)
{
    const qint64 payment = creditData->value(QStringLiteral("PAYMENT")).toLongLong();
    // Stays empty for payments other than 3. That is what later decides whether the token fields
    // are added, so these payments go straight to the order server.
    std::optional<LOROrderStore::Token> token;
    if (payment == 3) {
        const std::optional<QVariantMap> card = makeDictOfCardData(*creditData);
        qint64 errNum = 0;
        // Without usable card data the token endpoint is not called, and the missing reply ends
        // the settlement with 3 just as a failed request does.
        const std::optional<QVariant> reply = card ? LOROrderStore::postAPIOfJson(*card, &errNum) : std::nullopt;
        // The security code serves this one request only.
        creditData->remove(QStringLiteral("SECURITY_CODE"));
        if (!reply) {
            LOROrderAPI::showErrorMsg(errNum);
            return 3;
        }
        QString message;
        token = LOROrderStore::tokenFromReply(*reply, &message);
        // Here the endpoint did answer but gave no token. Its own message is shown, and the user's
        // choice of retry or decline becomes the result; the order server has not been contacted
        // yet.
        if (!token)
            return LOROrderAPI::showAPIErrorMsg2(message, text("STR_ERROR_ORDER_API_FAILED_SETTLING"));
    }
    Params fields = {{QStringLiteral("CID"), QString::number(creditData->value(QStringLiteral("clientID")).toLongLong())},
                     {QStringLiteral("CARTID"),
                      LOROrderFormCommands::encoded(creditData->value(QStringLiteral("cartID")).toString())}};
    // Token and expiry date come from the same reply and are sent as a pair. The card number and
    // its expiry are not among the fields.
    if (token) {
        fields.append({QStringLiteral("TOKEN"), LOROrderFormCommands::encoded(token->token)});
        fields.append({QStringLiteral("TOKENEXPIREDATE"), LOROrderFormCommands::encoded(token->expireDate)});
    }
    qint64 code = 0;
    std::unique_ptr<XmlDocument> document;
    if (LOROrderFormCommands::send(LOROrderFormCommands::withHeader("REQ_SETTLING2", fields), &code, &document) != 0)
        return 3;
    // A refusal by the order server leaves `out` untouched. Unlike a refused registration, it
    // posts no notification.
    if (code != 0)
        return LOROrderAPI::showAPIErrorMsg(code, text("STR_ERROR_ORDER_API_FAILED_SETTLING"));
    if (out)
        *out = LOROrderReplies::reqSettlingDict(*document);
    return 0;
}

} // namespace lumora
