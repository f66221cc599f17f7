/*
 * Manages the files behind a page's pictures: copying them into a package folder, moving them to
 * the cache, and saving or restoring their paths. Boxes and organizer entries are tied together by
 * path, since a box shows an organizer picture when its image path equals the entry's cache path.
 * Saving therefore handles the boxes first, then copies the organizer files, and only then points
 * the boxes at those copies. Failures are collected as text, and a box with a failed copy is kept
 * out of the final linking.
 */
#include "model/page/KROPageObject.h"

#include "foundation/utils/KROUtils.h"
#include "model/album/KROAlbumObject.h"
#include "model/cache/KROImageCache.h"
#include "model/cache/KROOrganizerData.h"
#include "objects/KROBoxObject.h"
#include "objects/KROTextObject.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace lumora {

namespace {

// The type is checked before the cast, so an object of another type gives null even if its class
// derives from KROBoxObject.
KROBoxObject* pictureBoxOf(const std::shared_ptr<KROObject>& object)
{
    if (object->objectType() != kObjectTypeBox)
        return nullptr;
    return dynamic_cast<KROBoxObject*>(object.get());
}

// The next name "<stem>-<n>.<ext><suffix>" free in the folder, counting on from `counter`. A
// marker (with a suffix) stands for the picture name before its suffix, so that name must be
// free too.
QString nextFreePackageName(const QString& folder, const QString& stem, qint64* counter, const QString& ext,
                            const QString& suffix = {})
{
    // The counter belongs to the caller and moves past the accepted number, so the next call does
    // not test the same names again. If "Mask-1.png" exists, a counter of 1 leads to "Mask-2.png"
    // and is left at 3.
    for (;; ++*counter) {
        const QString name = folder + QLatin1Char('/') + QStringLiteral("%1-%2.%3").arg(stem).arg(*counter).arg(ext);
        if (!QFileInfo::exists(name) && !QFileInfo::exists(name + suffix)) {
            ++*counter;
            return name + suffix;
        }
    }
}

// A copy that reports what went wrong: a link to a file that was never written would otherwise
// look like a saved picture until the book is opened again.
bool copyIntoPackage(const QString& from, const QString& to, QStringList* failures)
{
    QFile source(from);
    // QFile::copy does not overwrite, so an existing target counts as a failure. Callers pass a
    // free name or go through replaceInPackage.
    if (source.copy(to))
        return true;
    if (failures)
        failures->append(QStringLiteral("%1 to %2 (%3)").arg(from, to, source.errorString()));
    return false;
}

bool replaceInPackage(const QString& from, const QString& to, QStringList* failures)
{
    const QString fresh = to + QStringLiteral(".lumora-tmp");
    // A leftover from an interrupted save would make the copy fail, since QFile::copy refuses an
    // existing target.
    QFile::remove(fresh);
    if (!copyIntoPackage(from, fresh, failures))
        return false;
    // POSIX rename replaces an existing target in one step, which QFile::rename would refuse. The
    // temporary file lies beside the target, hence on the same file system, as rename requires. If
    // it fails, the former file is still in place.
    if (::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    QFile::remove(fresh);
    if (failures)
        failures->append(QStringLiteral("%1 to %2 (the copy could not take the place of the former one)").arg(from, to));
    return false;
}

} // namespace

bool KROPageObject::moveToPackageFormatForAllImageFile(const QString& folder, bool link, QStringList* failures)
{
    QStringList problems;
    // Creates one level only, so the parent of the folder must exist already.
    QDir().mkdir(folder);
    const QString pictures = folder + QStringLiteral("/Picture");
    const QString organizer = pictures + QStringLiteral("/Organizer");
    const QString sloppyFolder = folder + QStringLiteral("/Slopy");
    const QString maskFolder = folder + QStringLiteral("/Mask");
    qint64 pictureCounter = 1;
    qint64 sloppyCounter = 1;
    qint64 maskCounter = 1;
    // Boxes showing organizer pictures take the organizer copy's path once that copy is made.
    std::vector<std::pair<KROBoxObject*, qint64>> organizerLinks;

    // A box whose copy failed keeps the files it has; it is not linked to what was not written.
    std::vector<KROBoxObject*> unlinked;
    for (const std::shared_ptr<KROObject>& object : _objectArray) {
        KROBoxObject* box = pictureBoxOf(object);
        if (!box)
            continue;
        // Comparing the count again at the end of the round shows whether any of this box's files
        // failed, whichever kind it was.
        const qsizetype problemsBefore = problems.size();
        if (box->hasImage() && !box->isTemplateImage()) {
            QDir().mkdir(pictures);
            const QString path = box->imagePath();
            const QString ext = QFileInfo(path).suffix();
            // The lookup goes by cache path, so the organizer entries must keep their cache paths
            // until this loop has finished.
            const qint64 k = indexOfOrganizerData(path);
            if (k != kNotFound) {
                // An organizer picture is stored once, and each box showing it gets an empty
                // marker file instead of a copy. For the file name "Book", entry index 2,
                // extension "jpg" and counter 1, the marker is "Book-1.jpg.Book-3.jpg.lnk".
                const QString suffix = QStringLiteral(".%1-%2.%3.lnk").arg(_ioFileName).arg(k + 1).arg(ext);
                const QString marker = nextFreePackageName(pictures, _ioFileName, &pictureCounter, ext, suffix);
                QFile markerFile(marker);
                if (!markerFile.open(QIODevice::WriteOnly))
                    problems.append(QStringLiteral("%1: %2").arg(marker, markerFile.errorString()));
                if (link)
                    organizerLinks.emplace_back(box, k);
            } else {
                const QString copy = nextFreePackageName(pictures, _ioFileName, &pictureCounter, ext);
                // Without `link` the copies are written but the box keeps its present path, so the
                // open page does not depend on the package.
                if (copyIntoPackage(path, copy, &problems) && link)
                    box->setImagePath(copy);
            }
        }
        if (box->isAppliedSloppyBorder()) {
            QDir().mkdir(sloppyFolder);
            const QString copy = nextFreePackageName(sloppyFolder, QStringLiteral("Slopy"), &sloppyCounter,
                                                     QFileInfo(box->sloppyImagePath()).suffix());
            // The copy serves as both paths passed here, so that neither refers to a file outside
            // the package.
            if (copyIntoPackage(box->sloppyImagePath(), copy, &problems) && link)
                box->setSloppyBorderFromPathOriginalPathFromColorChangeBoxSize(KROUtils::sloppyBorderBaseImagePath(),
                                                                               copy, copy, box->sloppyColor(), false);
        }
        if (box->isAppliedStencil()) {
            QDir().mkdir(maskFolder);
            const QString copy = nextFreePackageName(maskFolder, QStringLiteral("Mask"), &maskCounter,
                                                     QFileInfo(box->stencilImagePath()).suffix());
            if (copyIntoPackage(box->stencilImagePath(), copy, &problems) && link)
                box->setStencilOriginalPath(copy, copy);
        }
        if (problems.size() != problemsBefore)
            unlinked.push_back(box);
    }

    std::vector<bool> organizerCopied(_organizerData.size(), false);
    for (size_t i = 0; i < _organizerData.size(); ++i) {
        KROOrganizerData& entry = *_organizerData[i];
        QDir().mkdir(pictures);
        QDir().mkdir(organizer);
        // Numbered from 1 by position in the list: entry 0 of "Book" becomes "Book-1". The markers
        // above and the links below use the same index plus one, and all three must stay in step.
        const QString target = QStringLiteral("%1/%2-%3.%4")
                                   .arg(organizer, _ioFileName)
                                   .arg(qint64(i) + 1)
                                   .arg(QFileInfo(entry.cachePath()).suffix());
        // If the entry already uses the target file, there is nothing to copy, and it counts as
        // done so that its boxes are still linked.
        const bool inPlace = QFileInfo(target).absoluteFilePath() == QFileInfo(entry.cachePath()).absoluteFilePath()
                             && QFileInfo(target).isFile();
        // A file of that name belongs to the project saved there before; it is replaced in one
        // rename, so that project never finds it missing.
        organizerCopied[i] = inPlace || (QFileInfo(target).isFile() ? replaceInPackage(entry.cachePath(), target, &problems)
                                                                   : copyIntoPackage(entry.cachePath(), target, &problems));
        if (organizerCopied[i] && link) {
            entry.setOriginalPath(target);
            entry.setCachePath(target);
        }
    }
    // The box's path equalled the entry's cache path when they were matched, so its suffix
    // rebuilds the name of the copy made above. If that copy failed, the box keeps its old path.
    for (const auto& [box, k] : organizerLinks)
        if (!organizerCopied[size_t(k)])
            unlinked.push_back(box);
        else
            box->setImagePath(QStringLiteral("%1/%2-%3.%4")
                                  .arg(organizer, _ioFileName)
                                  .arg(k + 1)
                                  .arg(QFileInfo(box->imagePath()).suffix()));
    // Comes last, once every path has its final value, and leaves out boxes with a failure.
    if (link)
        for (const std::shared_ptr<KROObject>& object : _objectArray)
            if (KROBoxObject* box = pictureBoxOf(object);
                box && std::find(unlinked.begin(), unlinked.end(), box) == unlinked.end())
                box->linkAllImageFile();

    if (failures)
        failures->append(problems);
    return problems.isEmpty();
}

void KROPageObject::moveToCacheDirectoryForAllImageFile()
{
    for (const std::shared_ptr<KROObject>& object : _objectArray)
        object->moveToCacheDirectoryForAllImageFile();
    // Each cache path is replaced by the one the image cache returns for it, after the objects
    // have moved their own files.
    for (const std::shared_ptr<KROOrganizerData>& entry : _organizerData)
        entry->setCachePath(KROImageCache::sharedInstance().cachePath(entry->cachePath()));
}

void KROPageObject::organizerDataMoveCache()
{
    const bool linked = _owner && _owner->saveMode() == 2;
    for (const std::shared_ptr<KROOrganizerData>& entry : _organizerData) {
        // Entries that already have a cache path are left alone, so calling this again does not
        // disturb them.
        if (!entry->cachePath().isEmpty())
            continue;
        // In save mode 2 the original file is used directly; in other modes, or without an owner,
        // the image cache supplies the path.
        entry->setCachePath(linked ? entry->originalPath()
                                   : KROImageCache::sharedInstance().cachePath(entry->originalPath()));
    }
}

QVariantMap KROPageObject::allImageFilePath() const
{
    // An object without paths adds an empty map, so entry n stands for object n;
    // setAllImageFilePath relies on that.
    QVariantList objects;
    for (const std::shared_ptr<KROObject>& object : _objectArray)
        objects.append(object->allImageFilePath().value_or(QVariantMap()));
    QVariantList organizer;
    for (const std::shared_ptr<KROOrganizerData>& entry : _organizerData)
        organizer.append(QVariantMap{{QStringLiteral("OriginalPath"), entry->originalPath()},
                                     {QStringLiteral("CachePath"), entry->cachePath()}});
    return {{QStringLiteral("Object"), objects}, {QStringLiteral("Organizer"), organizer}};
}

void KROPageObject::setAllImageFilePath(const QVariantMap& paths)
{
    // Paths are matched by position, so objects and organizer entries must be in the order they
    // had when the map was made. Surplus entries on either side are ignored, and a missing section
    // leaves its paths unchanged.
    if (paths.contains(QStringLiteral("Object"))) {
        const QVariantList objects = paths.value(QStringLiteral("Object")).toList();
        for (qsizetype i = 0; i < objects.size() && i < qsizetype(_objectArray.size()); ++i)
            _objectArray[size_t(i)]->setAllImageFilePath(objects.at(i).toMap());
    }
    if (paths.contains(QStringLiteral("Organizer"))) {
        const QVariantList organizer = paths.value(QStringLiteral("Organizer")).toList();
        for (qsizetype i = 0; i < organizer.size() && i < qsizetype(_organizerData.size()); ++i) {
            const QVariantMap entry = organizer.at(i).toMap();
            _organizerData[size_t(i)]->setOriginalPath(entry.value(QStringLiteral("OriginalPath")).toString());
            _organizerData[size_t(i)]->setCachePath(entry.value(QStringLiteral("CachePath")).toString());
        }
    }
}

// Lists the original paths, not the ones in use. A picture shown by two boxes appears twice.
QStringList KROPageObject::usingImagePath() const
{
    QStringList paths;
    for (const std::shared_ptr<KROObject>& object : _objectArray)
        if (const KROBoxObject* box = pictureBoxOf(object); box && box->hasImage())
            paths.append(box->imageOriginalPath());
    return paths;
}

// One entry per text object, so a font used by several texts is repeated.
QStringList KROPageObject::usingTextFont() const
{
    QStringList fonts;
    for (const std::shared_ptr<KROObject>& object : _objectArray)
        if (object->objectType() == kObjectTypeText)
            fonts.append(object->attribute(QStringLiteral("AppMenuFontFamily")).toString());
    return fonts;
}

bool KROPageObject::reloadImageIfHeic()
{
    // Grouped boxes stay in the object list, so this also reaches the pictures inside groups.
    bool reloaded = false;
    for (const std::shared_ptr<KROObject>& object : _objectArray) {
        KROBoxObject* box = pictureBoxOf(object);
        if (!box || !box->hasImage())
            continue;
        // Lower case makes "HEIC" and "heic" match alike.
        const QString ext = QFileInfo(box->imagePath()).suffix().toLower();
        if (ext == QLatin1String("heic") || ext == QLatin1String("heif")) {
            // Setting the same path again is what triggers the reload, so setImagePath must not
            // skip an unchanged path.
            box->setImagePath(box->imagePath());
            reloaded = true;
        }
    }
    // One redraw after the loop serves all reloaded boxes, and none takes place if nothing
    // matched.
    if (reloaded)
        thumbnailRedraw();
    return reloaded;
}

// Compares the texts exactly and returns the first match, so two spellings of the same file count
// as different.
qint64 KROPageObject::indexOfOrganizerData(const QString& cachePath) const
{
    for (size_t i = 0; i < _organizerData.size(); ++i)
        if (_organizerData[i]->cachePath() == cachePath)
            return qint64(i);
    return kNotFound;
}

// The page keeps ownership: the pointer is valid only while the entry stays in `_organizerData`.
KROOrganizerData* KROPageObject::orgnaizerDataFromFilePath(const QString& cachePath) const
{
    const qint64 index = indexOfOrganizerData(cachePath);
    return index == kNotFound ? nullptr : _organizerData[size_t(index)].get();
}

} // namespace lumora
