/*
 * Moves album data between the page objects and files. Saving and loading are packed into a
 * Request and run by KROAlbumFileWorkers, whose Result is read as soon as runWorker returns;
 * without a workers instance these calls fail at once. Picture-file work is handed to the pages
 * one by one. The font list is built as tab-separated text from the text objects of all pages and
 * written to a path obtained from the KROAlbumCommandHost, with a name proposed from
 * _albumFilePath, which a successful saveProject sets.
 */
#include "model/album/KROAlbumObject.h"

#include "foundation/AppServices.h"
#include "foundation/progress/PIController.h"
#include "foundation/utils/KROUtils.h"
#include "model/album/KROAlbumCommandHost.h"
#include "model/album/KROAlbumFileWorkers.h"
#include "objects/KROTextObject.h"
#include "platform/AtomicFile.h"
#include "platform/text/Font.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lumora {

namespace {

constexpr int kFontListMaxNumber = 99;

} // namespace

// --- projects ---

bool KROAlbumObject::saveProject(const QString& path, qint64 saveMode)
{
    KROAlbumFileWorkers* workers = KROAlbumFileWorkers::instance();
    if (!workers)
        return false;
    KROAlbumFileWorkers::Request request;
    request.eventType = 1;
    request.album = this;
    request.fileName = path;
    request.saveMode = saveMode;
    // The album remembers the path only after the worker reports success, so a failed save leaves
    // the earlier path in place.
    const bool saved = workers->runWorker(request).ok;
    if (saved)
        _albumFilePath = path;
    return saved;
}

// Unlike saveProject, this leaves _albumFilePath alone: writing a template does not change which
// file the album belongs to.
bool KROAlbumObject::saveTemplateProject(const QString& path, const QString& watermarkText, bool isLockObject)
{
    KROAlbumFileWorkers* workers = KROAlbumFileWorkers::instance();
    if (!workers)
        return false;
    KROAlbumFileWorkers::Request request;
    request.eventType = 7;
    request.album = this;
    request.fileName = path;
    request.saveMode = 1;
    request.watermarkText = watermarkText;
    request.isLockObject = isLockObject;
    return workers->runWorker(request).ok;
}

// Null means the load failed or there was no workers instance. In the second case the out values
// are not written, so a caller that reads them should set them beforehand.
std::unique_ptr<KROAlbumObject> KROAlbumObject::loadProject(const QString& path, qint64* saveMode,
                                                            qint64* saveFormatVersion)
{
    KROAlbumFileWorkers* workers = KROAlbumFileWorkers::instance();
    if (!workers)
        return nullptr;
    KROAlbumFileWorkers::Request request;
    request.eventType = 2;
    request.fileName = path;
    request.saveMode = -1;
    KROAlbumFileWorkers::Result result = workers->runWorker(request);
    // Both out values are filled from the result even when it carries no album.
    if (saveMode)
        *saveMode = result.templateSaveMode;
    if (saveFormatVersion)
        *saveFormatVersion = result.saveFormatVersion;
    // The album is a member of a local, which a plain return would try to copy; a unique_ptr has
    // to be moved out explicitly.
    return std::move(result.album);
}

std::unique_ptr<KROAlbumObject> KROAlbumObject::loadProjectFromOrder(const QString& path, qint64* saveMode)
{
    return loadProject(path, saveMode, nullptr);
}

// A page without a data file is skipped and does not count as a failure, and a page that fails to
// load does not stop the ones after it. The result is false if at least one existing file could
// not be loaded.
bool KROAlbumObject::readDefaultSettingPageData(PIController* progress, double piEndValue)
{
    const double start = progress ? progress->valuePI() : 0.0;
    const qint64 count = qint64(_pageObjectArray.size());
    bool allLoaded = true;
    for (qint64 k = 0; k < count; ++k) {
        KROPageObject& page = *_pageObjectArray[size_t(k)];
        const QString file = page.pageDataFilePath();
        if (!file.isEmpty() && QFileInfo(file).isFile()) {
            KROAlbumFileWorkers* workers = KROAlbumFileWorkers::instance();
            QString error;
            if (!workers || !workers->loadPageData(*this, file, {page.getPageNum()}, 4, &error))
                allLoaded = false;
        }
        // Progress runs evenly from its value on entry to piEndValue, skipped pages included.
        // Starting at 20 with an end of 60 and four pages, it goes to 30, 40, 50 and 60. An album
        // without pages never gets here, so there is no division by zero, but the progress does
        // not move either.
        if (progress)
            progress->requestSetValuePI(start + double(k + 1) * (piEndValue - start) / double(count));
    }
    return allLoaded;
}

// --- picture files over all pages ---

void KROAlbumObject::moveToCacheDirectoryForAllImageFile()
{
    for (const std::unique_ptr<KROPageObject>& page : _pageObjectArray)
        page->moveToCacheDirectoryForAllImageFile();
}

bool KROAlbumObject::moveToPackageFormatForAllImageFile(const QString& folder, bool link, QStringList* failures)
{
    bool all = true;
    // The page call stands left of &&, so it runs for every page even after one has failed;
    // swapped round, the first failure would leave the remaining pages unmoved.
    for (const std::unique_ptr<KROPageObject>& page : _pageObjectArray)
        all = page->moveToPackageFormatForAllImageFile(folder, link, failures) && all;
    return all;
}

// Keys are positions in the page array, starting at "0", not page numbers. setAllImageFilePath
// reads the same keys, so the map fits only while the page order is unchanged.
QVariantMap KROAlbumObject::allImageFilePath() const
{
    QVariantMap paths;
    for (size_t i = 0; i < _pageObjectArray.size(); ++i)
        paths.insert(QString::number(i), _pageObjectArray[i]->allImageFilePath());
    return paths;
}

void KROAlbumObject::setAllImageFilePath(const QVariantMap& paths)
{
    for (size_t i = 0; i < _pageObjectArray.size(); ++i) {
        const QString key = QString::number(i);
        // A page without an entry keeps its present paths, and entries beyond the last page are
        // ignored.
        if (paths.contains(key))
            _pageObjectArray[i]->setAllImageFilePath(paths.value(key).toMap());
    }
}

void KROAlbumObject::organizerDataMoveCache()
{
    for (const std::unique_ptr<KROPageObject>& page : _pageObjectArray)
        page->organizerDataMoveCache();
}

// --- fonts ---

bool KROAlbumObject::usingNotSystemFont() const
{
    // A text names a face ("DejaVu Serif Bold") as often as a family: asked as the text layer
    // that draws it would find it.
    for (const std::unique_ptr<KROPageObject>& page : _pageObjectArray)
        for (const QString& font : page->usingTextFont())
            if (!text::Font::exists(font))
                return true;
    return false;
}

// Gives a bare name without folder or extension, although the check for a free name is made with
// ".tsv" added. Numbers are padded, so month 3 becomes "03" and the first try ends in "_01". When
// all 99 names are taken, the plain book name is returned without checking whether it exists.
QString KROAlbumObject::fontListProposedName(const QString& folder, const QString& bookName, const QDate& day)
{
    for (int n = 1; n <= kFontListMaxNumber; ++n) {
        const QString name = QStringLiteral("LUMORA_FONT_%1_%2%3%4_%5")
                                 .arg(bookName)
                                 .arg(day.year(), 4, 10, QLatin1Char('0'))
                                 .arg(day.month(), 2, 10, QLatin1Char('0'))
                                 .arg(day.day(), 2, 10, QLatin1Char('0'))
                                 .arg(n, 2, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(folder + QLatin1Char('/') + name + QStringLiteral(".tsv")))
            return name;
    }
    return bookName;
}

QByteArray KROAlbumObject::textObjectListData() const
{
    QByteArray data("Page\tText\tFontType\tFontSize\tItalic\tBold\tSample\n");
    AppServices* services = AppServices::instance();
    for (const std::unique_ptr<KROPageObject>& page : _pageObjectArray) {
        const QString pageName = services ? services->stringFromCharset(page->getPageName()) : page->getPageName();
        for (KROObject* object : page->getObjectArray()) {
            // The cast below is unchecked and relies on this test to let only text objects
            // through.
            if (object->objectType() != kObjectTypeText)
                continue;
            const auto* text = static_cast<const KROTextObject*>(object);
            // The page name fills the first column; textObjectListTest has to supply the other
            // six, in the order of the header row.
            data += (pageName + QLatin1Char('\t') + text->textObjectListTest() + QLatin1Char('\n')).toUtf8();
        }
    }
    return data;
}

void KROAlbumObject::outPutTextObjctList()
{
    KROAlbumCommandHost* host = KROAlbumCommandHost::instance();
    if (!host)
        return;
    const QFileInfo project(_albumFilePath);
    // Only the last suffix is dropped, so "a.b.c" gives "a.b". An album never saved, or whose file
    // is gone, gets the fixed title.
    const QString bookName = !_albumFilePath.isEmpty() && project.isFile() ? project.completeBaseName()
                                                                          : QStringLiteral("無題");
    const QString desktop = host->desktopFolderPath();
    const QString proposed =
        desktop + QLatin1Char('/') + fontListProposedName(desktop, bookName, QDate::currentDate());
    const QString path = host->fontListSavePath(proposed);
    // An empty path from the host ends the command with nothing written.
    if (path.isEmpty())
        return;
    // The whole list replaces an earlier file in one step, so a failed write leaves it as it was.
    QString error;
    if (!AtomicFile::write(path, textObjectListData(), &error))
        KROUtils::writeKROLog(QStringLiteral("ファイルの作成に失敗: %1").arg(error));
}

} // namespace lumora
