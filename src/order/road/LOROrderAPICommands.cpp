// The order road's commands: log-in, the two PDF uploads, the automatic log-in address, the
// older upload, and the alerts every order-server command shows.
#include "order/road/LOROrderAPI.h"

#include "foundation/AppServices.h"
#include "foundation/utils/KROUtilsFiles.h"
#include "model/album/KROAlbumObject.h"
#include "order/road/LOROrderResultCodes.h"
#include "order/road/LOROrderServices.h"
#include "platform/MainThread.h"
#include "platform/Strings.h"
#include "platform/XmlDocument.h"
#include "platform/XmlNode.h"
#include "services/KROConfigurationData.h"
#include "services/KROSecretStore.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <mutex>

namespace lumora {

namespace {

constexpr const char* kModule = "MacLumoraEditor";
// The log-in commands and the check for a stored account in `sessionAuthUser` share this key, so
// they agree on which entry is the user's id.
constexpr long kUserIdKey = 3;
// Counted in UTF-16 units, as `QString` does, not in visible characters.
constexpr qsizetype kTitleLength = 80;

QString text(const char* key) { return localizedString(QLatin1String(key)); }

// Order values travel percent-encoded in the one encoding of the order server.
QString encoded(const QString& value) { return KROUtilsFiles::encodeURIComponentEncodingType(value, "SHIFT_JISX0213"); }

// Guards `s_presenter` and is held just long enough to set or copy it.
std::mutex s_presenterMutex;
LOROrderAPI::AlertPresenter s_presenter;

// Answers with the position in `alert.buttons`, which does not depend on the order in which the
// platform lays the buttons out. The result is -1 when no button was clicked.
int messageBox(const LOROrderAPI::Alert& alert)
{
    QMessageBox box;
    box.setObjectName(QStringLiteral("OrderAlert"));
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(alert.message);
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
    QList<QPushButton*> buttons;
    // The first title gets the accept role and later ones the reject role. In a Yes/No alert this
    // makes No the single reject button, so Qt treats Escape as No.
    for (const QString& title : alert.buttons)
        buttons.append(box.addButton(title, buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    box.exec();
    return int(buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton())));
}

int yesNo(const QString& informative)
{
    LOROrderAPI::Alert alert{text("STR_ORDER_CLOSE_ERR_TITLE"), informative,
                             {text("STR_COMMON_YES_BTN"), text("STR_COMMON_NO_BTN")}};
    // Yes becomes 1 and everything else, including an alert that ended with no button, becomes 2.
    // These are the command results for "try again" and "declined", so callers can return them
    // directly.
    return LOROrderAPI::runAlert(alert) == 0 ? 1 : 2;
}

const KROAlbumObject* openAlbum()
{
    const LOROrderServices* services = LOROrderServices::instance();
    return services ? services->orderAlubum(0) : nullptr;
}

QString systemValue(const char* name)
{
    const AppServices* services = AppServices::instance();
    return services ? services->getSystemValue(QLatin1String(name)) : QString();
}

// A field with a value; one without is left out of the request.
void add(LOROrderAPI::Params* params, const char* name, const QString& value)
{
    // Null and empty differ here: a null string drops the field, while an empty one is sent.
    // `QStringLiteral("")` therefore gives "CALLBACK=", and a finish without a code gives no
    // "FINISH" field at all.
    if (!value.isNull())
        params->append({QLatin1String(name), value});
}

} // namespace

// --- alerts ---

void LOROrderAPI::setAlertPresenter(AlertPresenter presenter)
{
    std::lock_guard<std::mutex> lock(s_presenterMutex);
    s_presenter = std::move(presenter);
}

int LOROrderAPI::runAlert(const Alert& alert)
{
    // The presenter is copied under the lock and called after it is released. An alert can stay
    // open for long, and a presenter that called `setAlertPresenter` would otherwise block on a
    // mutex its own thread may hold.
    AlertPresenter presenter;
    {
        std::lock_guard<std::mutex> lock(s_presenterMutex);
        presenter = s_presenter;
    }
    int answer = -1;
    // Waiting for the main thread keeps `alert`, `presenter` and `answer` alive for the block and
    // lets an upload worker ask the user and use the answer.
    runOnMainThreadAndWait([&] { answer = presenter ? presenter(alert) : messageBox(alert); });
    return answer;
}

// Inserted values are not scanned again, so a "%" inside a server message stays as it is. For
// example, "%@ (%ld): %@" with "Failed", "12" and "Bad" gives "Failed (12): Bad".
QString LOROrderAPI::formatMessage(const QString& format, const QStringList& values)
{
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format.at(i) == QLatin1Char('%') && i + 1 < format.size()) {
            qsizetype length = 0;
            if (format.at(i + 1) == QLatin1Char('@') || format.at(i + 1) == QLatin1Char('d'))
                length = 2;
            else if (format.mid(i + 1, 2) == QLatin1String("ld"))
                length = 3;
            if (length > 0) {
                // A mark with no value left is dropped from the text; values beyond the last mark
                // are ignored.
                if (next < values.size())
                    out += values.at(next++);
                // Leaves the last character of the mark to the loop's own step: for "%ld" at index
                // 4, `i` becomes 6 and the loop goes on at 7.
                i += length - 1;
                continue;
            }
        }
        out += format.at(i);
    }
    return out;
}

void LOROrderAPI::showErrorMsg(qint64 errNum)
{
    // The connection text only where nothing answered: a server that answered was reached.
    QString informative;
    // The status is tested first. The last branch takes 2 and also 0, the number left by a reply
    // that was not UTF-8.
    if (const int status = httpStatusOf(errNum))
        informative = formatMessage(text("STR_ERROR_API_SERVER_STATUS"), {QString::number(status)});
    else if (errNum == 1)
        informative = text("STR_UPDATE_FAIL_CONNECT");
    else
        informative = text("STR_ERROR_API_SERVER_FAILD");
    runAlert({text("STR_ORDER_CLOSE_ERR_TITLE"), informative, {text("STR_COMMON_OK_BTN")}});
}

void LOROrderAPI::showNewAPIErrorMsg(qint64 code)
{
    // The values fill the marks in this order: general failure text, code, then the text listed
    // for the code. The localized format has to keep to that order, as it does for the three
    // methods below.
    const QString informative =
        formatMessage(text("STR_ERROR_NEW_ORDER_API_FAILED_UPLOAD"),
                      {text("STR_ERROR_API_RETURN_FAILD"), QString::number(code), GetNewErrMsgDict().value(code)});
    runAlert({text("STR_ORDER_CLOSE_ERR_TITLE"), informative, {text("STR_COMMON_OK_BTN")}});
}

int LOROrderAPI::showNewAPIErrorMsg2(qint64 code, const QString& errMsg)
{
    return yesNo(formatMessage(errMsg, {text("STR_ERROR_API_RETURN_FAILD"), QString::number(code),
                                        GetNewErrMsgDict().value(code)}));
}

int LOROrderAPI::showAPIErrorMsg(qint64 code, const QString& errMsg)
{
    // Looks the code up in `GetErrMsgDict`, not in the table used by `showNewAPIErrorMsg2`, so the
    // same number may have another text here.
    return yesNo(formatMessage(errMsg, {text("STR_ERROR_API_RETURN_FAILD"), QString::number(code),
                                        GetErrMsgDict().value(code)}));
}

int LOROrderAPI::showAPIErrorMsg2(const QString& message, const QString& errMsg)
{
    // For a message that the caller already has: no table is consulted, and "0" fills the place of
    // the code.
    return yesNo(formatMessage(errMsg, {text("STR_ERROR_API_RETURN_FAILD"), QStringLiteral("0"), message}));
}

// --- log-in ---

LOROrderAPI::Params LOROrderAPI::makeDictOfMpAuthUser()
{
    // Builds the log-in from the stored user id and password. If either is missing its field is
    // left out and the command still goes to the server; `sessionAuthUser` then deals with the
    // refusal.
    Params params;
    add(&params, "CMD", QStringLiteral("MP_AUTH_USER"));
    const QString userId =
        KROConfigurationData::sharedInstance().configurationData(KROConfigurationData::kUserInfo, kUserIdKey).toString();
    // The test comes before encoding because an empty value that is not null would get past `add`
    // and be sent as an empty field.
    if (!userId.isEmpty())
        add(&params, "LOGINID", encoded(userId));
    const std::optional<QString> password =
        KROSecretStore::sharedInstance().readPassword(QLatin1String(KROSecretStore::kOrderAccount));
    if (password && !password->isEmpty())
        add(&params, "PASSWD", encoded(*password));
    add(&params, "AFFILIATEGRPID", QStringLiteral("ZUDIDODI"));
    add(&params, "CALLBACK", QStringLiteral(""));
    add(&params, "MODULE", QLatin1String(kModule));
    return params;
}

LOROrderAPI::Params LOROrderAPI::makeDictOfAuthUser()
{
    // Uses the same stored account as `makeDictOfMpAuthUser`, but the user id travels as "MAIL"
    // and the client and user types are added.
    Params params;
    add(&params, "CMD", QStringLiteral("AUTH_USER"));
    add(&params, "CLIENTTYPE", QStringLiteral("W"));
    add(&params, "USERTYPE", QStringLiteral("C"));
    const QString userId =
        KROConfigurationData::sharedInstance().configurationData(KROConfigurationData::kUserInfo, kUserIdKey).toString();
    if (!userId.isEmpty())
        add(&params, "MAIL", encoded(userId));
    const std::optional<QString> password =
        KROSecretStore::sharedInstance().readPassword(QLatin1String(KROSecretStore::kOrderAccount));
    if (password && !password->isEmpty())
        add(&params, "PASSWD", encoded(*password));
    return params;
}

QVariantMap LOROrderAPI::sessionAuthUserDict(const XmlDocument& reply)
{
    // An attribute missing from the reply leaves its key out of the map. `sessionAuthUser` reads
    // missing and empty alike and accepts neither.
    const XmlNode root = reply.rootElement();
    QVariantMap session;
    bool found = false;
    const QString cid = root.attributeForName(QStringLiteral("cid"), &found);
    if (found)
        session.insert(QStringLiteral("clientID"), cid);
    const QString sid = root.attributeForName(QStringLiteral("sid"), &found);
    if (found)
        session.insert(QStringLiteral("sessionID"), sid);
    return session;
}

// Logs in and returns 0, 1, 2 or 3 after showing any alert itself, so the caller shows none. It
// does not repeat the log-in: on 1 the caller calls again, and the account is then read anew from
// the stores. `session` is written only on 0.
int LOROrderAPI::sessionAuthUser(QVariantMap* session)
{
    qint64 errNum = 0;
    const std::unique_ptr<XmlDocument> reply =
        newOrderAPI(makeDictOfMpAuthUser(), QStringLiteral("MP_AUTH_USER"), &errNum);
    qint64 code = 0;
    if (!reply || !resultCode(*reply, &code)) {
        // A document without a usable "result" is reported as unreadable (2); without a document
        // the transport's own number chooses the text.
        showErrorMsg(reply ? 2 : errNum);
        return 3;
    }
    if (code == 0) {
        const QVariantMap dict = sessionAuthUserDict(*reply);
        // A session the server did not name cannot carry an order.
        if (dict.value(QStringLiteral("sessionID")).toString().isEmpty()
            || dict.value(QStringLiteral("clientID")).toString().isEmpty()) {
            showErrorMsg(2);
            return 3;
        }
        if (session)
            *session = dict;
        return 0;
    }
    // Without a stored account the refusal says nothing about what the user typed: say that
    // there is none and offer the place to enter it.
    const bool accountStored = !KROConfigurationData::sharedInstance()
                                    .configurationData(KROConfigurationData::kUserInfo, kUserIdKey)
                                    .toString()
                                    .isEmpty();
    // The user must answer Yes to go on; any other answer ends as 2 and the preferences are not
    // opened.
    if ((accountStored ? showNewAPIErrorMsg2(code, text("STR_ERROR_ORDER_API_FAILED_SESSION"))
                       : yesNo(text("STR_ORDER_NO_ACCOUNT")))
        != 1)
        return 2;
    LOROrderServices* services = LOROrderServices::instance();
    // Without order services the number is -1, which counts as "try again" just like 1. Other
    // answers from the preferences end the log-in as declined.
    const int preferences = services ? services->runUserInfoPreferences() : -1;
    return preferences == 1 || preferences == -1 ? 1 : 2;
}

// --- uploads ---

QString LOROrderAPI::uploadTitle(const QString& albumPath)
{
    // Returns an empty string that is not null, so "TITLE" is still sent when no album is open.
    if (albumPath.isEmpty())
        return QStringLiteral("");
    // Cuts at the last dot only: "My.Book.abc" gives "My.Book".
    const QString name = QFileInfo(albumPath).completeBaseName();
    if (name.size() <= kTitleLength)
        return name;
    // If the 80th unit is the first half of a surrogate pair, the cut moves to 79 and the whole
    // character is left out.
    qsizetype cut = kTitleLength;
    if (name.at(cut - 1).isHighSurrogate())
        --cut;
    return name.left(cut);
}

QString LOROrderAPI::finishCode(const QString& finishKey)
{
    static const struct {
        const char* key;
        const char* code;
    } kFinishCodes[] = {{"VARNISH", "S"}, {"GLOSS", "P"}, {"MATTE", "M"}, {"DLGLOSS", "N"}, {"DLMATTE", "T"}};
    // The comparison is exact and case-sensitive: "MATTE" gives "M", while "matte" gives a null
    // string, and `add` then leaves "FINISH" out.
    for (const auto& entry : kFinishCodes)
        if (finishKey == QLatin1String(entry.key))
            return QLatin1String(entry.code);
    return {};
}

// Describes the open book for the first upload. The values are not percent-encoded as in the form
// commands, because they travel as parts of a multipart body whose text encoding
// `newPdfFileUpload` chooses.
LOROrderAPI::Params LOROrderAPI::makeDictOfMpPdfUpload(const QString& path, const QVariantMap& authUserDict)
{
    const KROAlbumObject* album = openAlbum();
    const QVariantMap definitions = album ? album->userDefDict() : QVariantMap();
    const QVariantMap attributes = definitions.value(QStringLiteral("BookAttributes")).toMap();
    // A missing level yields an empty map, so the lookup needs no checks; without a product code
    // "GOODSCD" goes out as 0.
    const QVariant product = attributes.value(QStringLiteral("Product")).toMap().value(QStringLiteral("ProductCode"));
    QString itemCode = QStringLiteral("");
    if (album) {
        const qint64 code = album->bookItemCode();
        // 4294967295 is what -1 becomes in an unsigned 32-bit value. Both forms leave "TEMPLATE"
        // empty instead of sending the number.
        if (code != -1 && code != 4294967295LL)
            itemCode = QString::number(code);
    }
    Params params;
    add(&params, "CMD", QStringLiteral("MP_PDF_UPLOAD"));
    add(&params, "SID", authUserDict.value(QStringLiteral("sessionID")).toString());
    add(&params, "CID", authUserDict.value(QStringLiteral("clientID")).toString());
    add(&params, "GOODSCD", QString::number(product.toLongLong()));
    add(&params, "TITLE", uploadTitle(album ? album->getAlbumFilePath() : QString()));
    add(&params, "TEMPLATE", itemCode);
    add(&params, "FINISH", finishCode(attributes.value(QStringLiteral("FinishKey")).toString()));
    // Holds the path, not the contents; the file is read while the body is streamed, so it has to
    // stay in place until the upload returns, retries included.
    add(&params, "PDFFILE", path);
    add(&params, "CLIENTID", QStringLiteral("KN2"));
    add(&params, "MODULE", QLatin1String(kModule));
    // Without application services the four version values are null and their fields are left out.
    add(&params, "MAJOR", systemValue("version-major"));
    add(&params, "MINOR", systemValue("version-minor"));
    add(&params, "RELEASE", systemValue("version-revision"));
    add(&params, "BUILD", systemValue("version-build"));
    return params;
}

LOROrderAPI::Params LOROrderAPI::makeDictOfMpPdfUpload2(const QString& path, const QVariantMap& authUserDict,
                                                      const QString& lorId)
{
    // Carries the session, the file and `lorId`, but no book data, so it does not depend on an
    // open album.
    Params params;
    add(&params, "CMD", QStringLiteral("MP_PDF_UPLOAD2"));
    add(&params, "SID", authUserDict.value(QStringLiteral("sessionID")).toString());
    add(&params, "CID", authUserDict.value(QStringLiteral("clientID")).toString());
    add(&params, "PDFFILE", path);
    add(&params, "LORID", lorId);
    return params;
}

std::unique_ptr<XmlDocument> LOROrderAPI::orderPdfUploadNew(const QString& path, const QVariantMap& authUserDict,
                                                            qint64* errNum, const std::atomic<bool>* cancel)
{
    // The command name is given twice, as the "CMD" field and as the end of the address; change
    // both together.
    return newPdfFileUpload(makeDictOfMpPdfUpload(path, authUserDict), QStringLiteral("MP_PDF_UPLOAD"), errNum, cancel);
}

std::unique_ptr<XmlDocument> LOROrderAPI::orderPdfUploadNew2(const QString& path, const QVariantMap& authUserDict,
                                                             const QString& lorId, qint64* errNum,
                                                             const std::atomic<bool>* cancel)
{
    // As with the first upload, the name passed here has to match the "CMD" that
    // `makeDictOfMpPdfUpload2` sets.
    return newPdfFileUpload(makeDictOfMpPdfUpload2(path, authUserDict, lorId), QStringLiteral("MP_PDF_UPLOAD2"),
                            errNum, cancel);
}

// --- automatic log-in ---

int LOROrderAPI::getAutoLoginUrl(const QString& sessionId, QString* url)
{
    Params params;
    add(&params, "CMD", QStringLiteral("MP_GET_AUTO_LOGINURL"));
    // Encoded here because this command is a form body; in the uploads the same session id goes as
    // plain text in a part.
    add(&params, "SID", encoded(sessionId));
    qint64 errNum = 0;
    const std::unique_ptr<XmlDocument> reply = newOrderAPI(params, QStringLiteral("MP_GET_AUTO_LOGINURL"), &errNum);
    qint64 code = 0;
    if (!reply || !resultCode(*reply, &code)) {
        showErrorMsg(reply ? 2 : errNum);
        return 3;
    }
    if (code == 0) {
        bool found = false;
        const QString address = reply->rootElement().attributeForName(QStringLiteral("url"), &found);
        // A 0 means that the server accepted the command. If its reply had no "url", the string is
        // null, so the caller should test it before opening it.
        if (url)
            *url = found ? address : QString();
        return 0;
    }
    return showNewAPIErrorMsg2(code, text("STR_ERROR_ORDER_API_FAILED_ORDER"));
}

// --- the older upload ---

int LOROrderAPI::pdfUpload(const QString& path, const QVariantMap& orderData)
{
    // Builds and sends one file through the "EXTENDORDER" address, with texts in UTF-8 and no way
    // to stop it from outside. Alerts are shown here, so callers act on the result alone.
    Params params;
    add(&params, "CMD", QStringLiteral("PDF_UPLOAD"));
    add(&params, "CLIENTTYPE", QStringLiteral("M"));
    add(&params, "USERTYPE", QStringLiteral("C"));
    // The id is sent as a number, so a missing or non-numeric one becomes 0. A missing cart id or
    // order number is null instead, and its field is left out.
    add(&params, "CID", QString::number(orderData.value(QStringLiteral("clientID")).toLongLong()));
    add(&params, "CARTID", orderData.value(QStringLiteral("cartID")).toString());
    add(&params, "ORDERNO", orderData.value(QStringLiteral("orderNo")).toString());
    add(&params, "PDFFILE", path);
    qint64 errNum = 0;
    const std::unique_ptr<XmlDocument> reply = pdfFileUpload(params, &errNum);
    qint64 code = 0;
    if (!reply || !resultCode(*reply, &code)) {
        showErrorMsg(reply ? 2 : errNum);
        return 3;
    }
    if (code != 0)
        return showAPIErrorMsg(code, text("STR_ERROR_ORDER_API_FAILED_ORDER"));
    return 0;
}

int LOROrderAPI::orderPdfUpload(const QStringList& paths, const QVariantMap& orderData)
{
    for (qsizetype i = 0; i < paths.size(); ++i) {
        QVariantMap one = orderData;
        // Each file gets its own number under the key `pdfUpload` reads: the file at index 0 takes
        // "orderNo0", the next "orderNo1". The other entries are shared, and the caller's map is
        // not changed.
        one.insert(QStringLiteral("orderNo"), orderData.value(QStringLiteral("orderNo%1").arg(i)));
        // A refused book ends the order: no later book goes up without it.
        const int result = pdfUpload(paths.at(i), one);
        // A result of 1 is returned too, not acted on here. Calling again starts from the first
        // path, including files that already went up.
        if (result != 0)
            return result;
    }
    // Also the answer for an empty list, when nothing was sent.
    return 0;
}

} // namespace lumora
