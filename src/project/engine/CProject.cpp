/*
 * Holds the engine's small shared services: deriving names and folders from a target path, reading
 * settings and book attributes, and numbering pictures. SetTargetPath stores what it derives,
 * while MaterialFolder works out the same kind of path for its argument and changes no state. The
 * settings and attributes are read afresh on each call, and the picture numbers last as long as
 * the engine's list.
 */
#include "project/engine/CProject.h"

#include "foundation/AppServices.h"
#include "foundation/utils/KROUtils.h"
#include "model/album/KROAlbumObject.h"
#include "objects/KROAlbumServices.h"
#include "platform/UserDefaults.h"
#include "project/ProjectThumbnailReader.h"
#include "project/engine/Util.h"

#include <QFileInfo>

namespace lumora {

std::atomic<int> CProject::m_nEventType{0};

namespace {

// A missing dictionary or key ends as an empty string, because an invalid variant converts to one.
QString projectBookAttribute(const char* key)
{
    return UserDefaults::standard()
        .dictionary(QStringLiteral("BookAttributes"))
        .value(QLatin1String(key))
        .toString();
}

} // namespace

CProject::CProject() = default;
CProject::~CProject() = default;

// For "/books/Trip.kvd" the name is "Trip" and the base path "/books/Trip".
void CProject::SetTargetPath(const QString& path)
{
    const QByteArray bytes = path.toUtf8();
    m_strProjectName = QString::fromStdString(Util::GetProjectName(std::string_view(bytes.constData(), size_t(bytes.size()))));
    const QFileInfo info(path);
    m_strTargetBasePath = info.path() + QLatin1Char('/') + m_strProjectName;
}

QString CProject::MaterialFolder(const QString& targetPath) const
{
    const QFileInfo info(targetPath);
    const QByteArray bytes = targetPath.toUtf8();
    return info.path() + QLatin1Char('/') +
           QString::fromStdString(Util::GetProjectName(std::string_view(bytes.constData(), size_t(bytes.size()))));
}

// Missing, unreadable, non-numeric or out-of-range settings all fall back to 10240. A unit is 1024
// characters, so the largest value let through, 4194303, means pieces of 4294966272 characters,
// just under 2^32.
uint64_t CProject::ImageSeparateLimit()
{
    const std::optional<QVariantMap> settings = KROUtils::readWindowsIniFile(KROUtils::systemSettingKROFilePath());
    if (!settings)
        return 10240;
    bool ok = false;
    const qlonglong value = settings->value(QStringLiteral("IMAGE_SEPARATE_LIMIT"))
                                .toMap()
                                .value(QStringLiteral("LIMIT_NUM"))
                                .toString()
                                .trimmed()
                                .toLongLong(&ok);
    // The pieces must stay within what a parser takes as one text.
    if (!ok || value <= 0 || value > 4194303)
        return 10240;
    return uint64_t(value);
}

QString CProject::GetBookType() { return projectBookAttribute("BookTypeKey"); }
QString CProject::GetPageSize() { return projectBookAttribute("SizeKey"); }
QString CProject::GetPageNum() { return projectBookAttribute("PageKey"); }
QString CProject::GetFinish() { return projectBookAttribute("FinishKey"); }
QString CProject::GetColorSpace() { return projectBookAttribute("ColorSpaceKey"); }

QImage CProject::GetFirstThumbnail(const QString& path, qint64 kind)
{
    return ProjectThumbnailReader::firstThumbnail(path, kind);
}

int64_t CProject::CurrentAlbumSaveMode()
{
    AppServices* services = AppServices::instance();
    KROAlbumServices* album = services ? services->getAlbumObject() : nullptr;
    return album ? album->saveMode() : 1;
}

// The number is the path's zero-based place in the list: "A.jpg" gets 0, "b.jpg" gets 1, and
// "a.JPG" gets 0 again. Search and append share one lock, so two threads meeting the same new path
// can't give it two numbers. Entries must not be removed or reordered during a save, since the
// numbers go into the names of the copies.
int64_t CProject::pictureNumber(const QString& path)
{
    const std::lock_guard<std::mutex> lock(m_pictureListLock);
    for (qsizetype i = 0; i < m_pictureList.size(); ++i)
        if (m_pictureList.at(i).compare(path, Qt::CaseInsensitive) == 0)
            return i;
    m_pictureList.append(path);
    return m_pictureList.size() - 1;
}

QString CProject::pictureCacheFolder() const
{
    return m_strCacheFolder.isEmpty() ? QString::fromStdString(GetUserDirectory(1)) : m_strCacheFolder;
}

} // namespace lumora
