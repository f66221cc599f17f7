#include "app/delegate/KROAppllicationDelegate.h"
#include "app/delegate/KROStartupOpen.h"
#include "foundation/controls/AlertTitleWidth.h"
#include "services/KROServiceWorker.h"
#include "materials/data/LORMaterialManager.h"

#include "app/mainwindow/LORMainWindowController.h"

#include "foundation/codec/KROSha256.h"
#include "foundation/extensions/StringExtensions.h"
#include "foundation/utils/KROUtilsFiles.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "objects/KROObjectTypes.h"
#include "objects/PictureObject.h"
#include "order/road/LOROrderClient.h"
#include "propertybar/text/LORFontList.h"
#include "platform/Strings.h"
#include "platform/Workspace.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QSysInfo>
#include <QTimer>

namespace lumora {

namespace {

// Definition files are a few hundred kilobytes at most; anything far larger is refused unread.
constexpr qint64 kMaxDefinitionFileSize = 16 * 1024 * 1024;

void showDelegateAlertBox(const QString& title, const QString& message, const QString& button)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::NoButton);
    box.setObjectName(QStringLiteral("DefinitionFileFailure"));
    box.setInformativeText(message);
    box.addButton(button, QMessageBox::AcceptRole);
    AlertTitleWidth::fitTitle(box);
    box.exec();
}

} // namespace

KROAppllicationDelegate::KROAppllicationDelegate()
    : urlOpener_([](const QUrl& url) { return Workspace::openUrl(url); }),
      alertHandler_(showDelegateAlertBox),
      clock_([] { return QDateTime::currentDateTime(); }),
      appVersion_(QStringLiteral(LUMORA_VERSION)),
      osVersion_(QSysInfo::productVersion()),
      osBuild_(QSysInfo::kernelVersion())
{
    // Alerts made anywhere below (the order road's among them) show their whole title.
    AlertTitleWidth::fitEveryBoxWhenShown();
    installDefaultHooks();
    installDocumentHooks();
    installPictureCache();
    orderClient_ = std::make_unique<LOROrderClient>();
    KROOutputServices::setInstance(orderClient_.get());
    LOROrderServices::setInstance(this);
    LORTabMenuServices::setInstance(this);
    installMaterialHooks();
}

KROAppllicationDelegate::~KROAppllicationDelegate()
{
    pendingAlertsContext_.reset();
    // An open begun at start ends (its worker stopped) while what it reaches is still there.
    startupOpen_.reset();
    // A start that never showed its book leaves no font list waiting for it, and writes the
    // settings it made.
    LORFontList::holdQueuedBuilds(false);
    startupSettingsBatch_.reset();
    // Queries under way stop first; their answers reach nothing of what goes below.
    serviceWorker_.reset();
    if (LOROrderServices::instance() == this)
        LOROrderServices::setInstance(nullptr);
    if (&KROOutputServices::instance() == orderClient_.get())
        KROOutputServices::setInstance(nullptr);
    if (LORTabMenuServices::instance() == this)
        LORTabMenuServices::setInstance(nullptr);
    // The observers go before the window and the hooks they reach.
    observers_.clear();
    removeMaterialHooks();
    wakeObserver_.reset();
    delete shipDateTimer_;
    delete optimisationTimer_;
    delete retryTimer_;
}

qint64 KROAppllicationDelegate::defaultConfigurationIntData(const QString& section, const QString& key) const
{
    const QVariant value = systemSetting_.value(section).toMap().value(key);
    if (!value.isValid())
        return 0;
    return value.typeId() == QMetaType::QString ? qint64(StringExtensions::intValue(value.toString()))
                                                 : qint64(int32_t(value.toLongLong()));
}

void KROAppllicationDelegate::showAlert(const char* messageKey, const QString& path) const
{
    if (!alertHandler_)
        return;
    alertHandler_(localizedString(QStringLiteral("STR_LANG_ERR_XML_TITLE")),
                  localizedString(QLatin1String(messageKey)).replace(QStringLiteral("%@"), path),
                  localizedString(QStringLiteral("STR_LANG_ERR_XML_OK_BTN")));
}

// The bytes of a definition file whose checksum verifies; nothing (after the alert) for a
// missing, oversized or altered file. The bytes checked are the bytes parsed.
std::optional<QByteArray> KROAppllicationDelegate::readVerifiedDefinition(const QString& path) const
{
    QFile file(path);
    if (path.isEmpty() || !file.exists() || file.size() > kMaxDefinitionFileSize || !file.open(QIODevice::ReadOnly)) {
        showAlert("STR_LANG_ERR_XML_FAILED", path);
        return std::nullopt;
    }
    const QByteArray bytes = file.read(kMaxDefinitionFileSize + 1);
    if (bytes.size() > kMaxDefinitionFileSize || !KROSha256::checkXmlSHA256FromData(bytes.constData(), bytes.size())) {
        showAlert("STR_LANG_ERR_XML_FAILED", path);
        return std::nullopt;
    }
    return bytes;
}

// --- the open book ---

void KROAppllicationDelegate::setAlbumObject(std::unique_ptr<KROAlbumObject> album) { album_ = std::move(album); }

KROAlbumServices* KROAppllicationDelegate::getAlbumObject() const { return album_.get(); }

qint64 KROAppllicationDelegate::existImagePathNumFromAlbum(const QString& path) const
{
    return imagePathUses().value(path, 0);
}

QHash<QString, qint64> KROAppllicationDelegate::imagePathUses() const
{
    QHash<QString, qint64> uses;
    if (!album_)
        return uses;
    for (const std::unique_ptr<KROPageObject>& page : album_->pageObjects()) {
        // The page's used pictures: every image box that holds one.
        for (KROObject* object : page->getObjectArray()) {
            if (object->objectType() != kObjectTypeBox)
                continue;
            const auto* picture = dynamic_cast<const PictureObject*>(object);
            if (picture && picture->hasImage())
                ++uses[picture->imageOriginalPath()];
        }
    }
    return uses;
}

// --- text services ---

std::optional<QString> KROAppllicationDelegate::getStrFromEscapeStr(const QString& character)
{
    if (character == QLatin1String("r"))
        return QStringLiteral("\r");
    if (character == QLatin1String("n"))
        return QStringLiteral("\n");
    if (character == QLatin1String("t"))
        return QStringLiteral("\t");
    if (character == QLatin1String("'"))
        return QStringLiteral("'");
    if (character == QLatin1String("?"))
        return QStringLiteral("?");
    if (character == QLatin1String("\\"))
        return QStringLiteral("\\");
    return std::nullopt;
}

QString KROAppllicationDelegate::pdfStrFromXmlDefinedStr(const QString& text)
{
    return KROUtilsFiles::pdfStrFromXmlDefinedStr(text);
}

QString KROAppllicationDelegate::escapeXmlString(const QString& text)
{
    return text.isEmpty() ? QString(QLatin1String("")) : KROUtilsFiles::escapeXmlString(text);
}

QString KROAppllicationDelegate::escapePdfString(const QString& text)
{
    return KROUtilsFiles::escapePdfString(text);
}

int KROAppllicationDelegate::runUserInfoPreferences()
{
    return docHooks_.runUserInfoPreferences ? docHooks_.runUserInfoPreferences() : -1;
}


} // namespace lumora
