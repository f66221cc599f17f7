/*
 * Gives the print output its answers when no ordering client is installed: uploads end without a
 * reply, and alerts appear as modal warning boxes. The alerts look up their localized texts, fill
 * in values where the message takes some, and share one box routine. Callers reach the services
 * through instance(), which picks the installed object or a built-in fallback.
 */
#include "output/driver/KROOutputServices.h"

#include "platform/Strings.h"

#include <QMessageBox>
#include <QStringList>

#include <atomic>

namespace lumora {

namespace {

// Not owned: replacing the pointer deletes nothing, so whoever installs an object keeps it alive
// while callers may still use it.
std::atomic<KROOutputServices*> s_outputServices{nullptr};

void showOutputAlert(const QString& title, const QString& message, const QString& button)
{
    QMessageBox box;
    box.setObjectName(QStringLiteral("OutputAlert"));
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(title);
    // macOS ignores a message box's window title, so the title shows there only as this main text.
    box.setText(title);
    box.setInformativeText(message);
    box.addButton(button, QMessageBox::AcceptRole);
    box.exec();
}

// The text's "%@", "%d" and "%ld" marks filled from the left in one pass; the values are never
// searched.
QString formatOutputMessage(const QString& format, const QStringList& values)
{
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        // The length checks come before the look ahead, so a "%" at the end, or "%l" without a
        // "d", is copied as plain text.
        if (format.at(i) == QLatin1Char('%') && i + 1 < format.size()
            && (format.at(i + 1) == QLatin1Char('@') || format.at(i + 1) == QLatin1Char('d')
                || (format.at(i + 1) == QLatin1Char('l') && i + 2 < format.size() && format.at(i + 2) == QLatin1Char('d')))) {
            // A mark without a value left is dropped: "%@ (%d)" with only "A" gives "A ()".
            if (next < values.size())
                out += values.at(next++);
            // The loop's own increment finishes the step: "%ld" at 4 moves i to 6, then to 7.
            i += format.at(i + 1) == QLatin1Char('l') ? 2 : 1;
            continue;
        }
        out += format.at(i);
    }
    return out;
}

} // namespace

std::optional<QVariantMap> KROOutputServices::orderPdfUploadNew(const QString& path, const QVariantMap& authUserDict,
                                                                const std::atomic<bool>* cancel)
{
    (void)path;
    (void)authUserDict;
    (void)cancel;
    return std::nullopt;
}

std::optional<QVariantMap> KROOutputServices::orderPdfUploadNew2(const QString& path, const QVariantMap& authUserDict,
                                                                 const QString& lorId, const std::atomic<bool>* cancel)
{
    (void)path;
    (void)authUserDict;
    (void)lorId;
    (void)cancel;
    return std::nullopt;
}

int KROOutputServices::pdfUpload(const QString& path, const QVariantMap& orderData)
{
    (void)path;
    (void)orderData;
    return 3;
}

// Values go in by position whatever the mark's letter, so a translation has to keep the order:
// reply text, code, blank.
void KROOutputServices::showNewAPIErrorMsg(int code)
{
    // The code's own text belongs to the ordering client's result table; none is known here.
    const QString message =
        formatOutputMessage(localizedString(QStringLiteral("STR_ERROR_NEW_ORDER_API_FAILED_UPLOAD")),
                            {localizedString(QStringLiteral("STR_ERROR_API_RETURN_FAILD")), QString::number(code), QString()});
    showOutputAlert(localizedString(QStringLiteral("STR_ORDER_CLOSE_ERR_TITLE")), message,
                    localizedString(QStringLiteral("STR_COMMON_OK_BTN")));
}

// The text is shown without filling, so a "%d" in it would appear literally.
void KROOutputServices::showConnectionError()
{
    showOutputAlert(localizedString(QStringLiteral("STR_ORDER_CLOSE_ERR_TITLE")),
                    localizedString(QStringLiteral("STR_UPDATE_FAIL_CONNECT")),
                    localizedString(QStringLiteral("STR_COMMON_OK_BTN")));
}

void KROOutputServices::showOrderPdfFailure()
{
    showOutputAlert(localizedString(QStringLiteral("STR_ORDER_CLOSE_ERR_TITLE")),
                    localizedString(QStringLiteral("STR_ORDER_PDF_FAILED")),
                    localizedString(QStringLiteral("STR_COMMON_OK_BTN")));
}

void KROOutputServices::showOrderNotSent()
{
    showOutputAlert(localizedString(QStringLiteral("STR_ORDER_CLOSE_ERR_TITLE")),
                    localizedString(QStringLiteral("STR_ORDER_NOT_SENT")),
                    localizedString(QStringLiteral("STR_COMMON_OK_BTN")));
}

void KROOutputServices::showDefinitionAlert(const QString& messageKey, const QString& path)
{
    showOutputAlert(localizedString(QStringLiteral("STR_LANG_ERR_XML_TITLE")), formatOutputMessage(localizedString(messageKey), {path}),
                    localizedString(QStringLiteral("STR_LANG_ERR_XML_OK_BTN")));
}

KROOutputServices& KROOutputServices::instance()
{
    static KROOutputServices fallback;
    // Loaded once, so the null test and the returned reference use the same pointer even if
    // another thread installs a new one in between.
    KROOutputServices* installed = s_outputServices.load();
    return installed ? *installed : fallback;
}

// Null brings the fallback back; references handed out earlier still point to the previous object.
void KROOutputServices::setInstance(KROOutputServices* services) { s_outputServices = services; }

} // namespace lumora
