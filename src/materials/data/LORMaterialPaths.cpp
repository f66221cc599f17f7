/*
 * Works out where the lists, cached files and template groups of each material kind live on disk,
 * and builds the cache record that carries those paths to the downloads. A kind is first turned
 * into its root folder, and the category, material and cache folders hang below it. An unknown
 * kind gives an empty root, which is passed on as an empty path, nullopt or a null record, so
 * callers must test the result. Text from the service enters a path either percent-encoded or
 * through safeJoinPath. Nothing here creates a folder or file.
 */
#include "materials/data/LORMaterialPaths.h"

#include "foundation/utils/KROUtilsPaths.h"
#include "materials/data/LORMaterialCacheData.h"
#include "materials/data/LORMaterialData.h"
#include "platform/SafePath.h"

#include <QUrl>

namespace lumora {

namespace {

QString kindListPath(qint64 kind)
{
    switch (kind) {
    case LORMaterialKind::kBox: return KROUtilsPaths::boxMaterialListPath();
    case LORMaterialKind::kIllust: return KROUtilsPaths::illustMaterialListPath();
    case LORMaterialKind::kMask: return KROUtilsPaths::maskMaterialListPath();
    case LORMaterialKind::kBoard: return KROUtilsPaths::boardMaterialListPath();
    case LORMaterialKind::kDesignBoard: return KROUtilsPaths::designBoardMaterialListPath();
    case LORMaterialKind::kTemplate: return KROUtilsPaths::templateMaterialListPath();
    default: return QString();
    }
}

QString kindKey(qint64 kind)
{
    // Indexed by kind, so the order must follow the numbers of LORMaterialKind: 2 gives "Mask".
    // The range is tested before the array is read.
    static const char* const keys[] = {"Box", "Illust", "Mask", "Board", "DesignBoard", "Template"};
    return kind >= 0 && kind < LORMaterialKind::kCount ? QString::fromLatin1(keys[kind]) : QString();
}

QString joined(const QString& folder, const char* name)
{
    // An empty folder stays empty; joining it anyway would give "/Cache", a path at the root of
    // the disk.
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + QLatin1String(name);
}

} // namespace

QString LORMaterialPaths::kindFolder(qint64 kind) { return kindListPath(kind); }
QString LORMaterialPaths::categoryFolder(qint64 kind) { return joined(kindListPath(kind), "Category"); }
QString LORMaterialPaths::materialFolder(qint64 kind) { return joined(kindListPath(kind), "Material"); }
QString LORMaterialPaths::cacheFolder(qint64 kind) { return joined(kindListPath(kind), "Cache"); }

// Turns any text into a single folder name: "000" becomes "_000", "a/b" becomes "_a%2Fb", ".."
// becomes "_%2E%2E" and the empty text "_".
QString LORMaterialPaths::encodedComponent(const QString& value)
{
    // "_" keeps the empty value a name; dots are encoded so no component reads "." or "..".
    return QLatin1Char('_') + QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArray(), "."));
}

QString LORMaterialPaths::materialListFolder(qint64 kind, const QString& categoryID, const QString& order,
                                             const QString& bookSizeID, const QString& nowPage)
{
    const QString base = materialFolder(kind);
    if (base.isEmpty())
        return QString();
    // One level per request value, so lists that differ in any of them never share a file.
    // Category "000" with order "1" and no size or page ends in "_000/_1/_/_".
    return base + QLatin1Char('/') + encodedComponent(categoryID) + QLatin1Char('/') + encodedComponent(order)
           + QLatin1Char('/') + encodedComponent(bookSizeID) + QLatin1Char('/') + encodedComponent(nowPage);
}

std::optional<QString> LORMaterialPaths::materialCacheFolder(qint64 kind, const QString& materialName)
{
    const QString base = cacheFolder(kind);
    if (base.isEmpty())
        return std::nullopt;
    // The name is used unencoded here, so it is safeJoinPath that decides whether it may name a
    // folder; a refusal comes back as nullopt.
    return safeJoinPath(base, materialName);
}

QString LORMaterialPaths::fileNameOfAddress(const QString& address, const QString& fallback)
{
    const QString name = QUrl(address).fileName();
    // "/x" is just a base to test the name against. An address ending in "/a/b.png" gives "b.png";
    // one ending in a slash has no file name and gives the fallback.
    if (name.isEmpty() || !safeJoinPath(QStringLiteral("/x"), name))
        return fallback;
    return name;
}

std::shared_ptr<LORMaterialCacheData> LORMaterialPaths::newCacheData(qint64 kind, const LORMaterialData& material)
{
    const std::optional<QString> folder = materialCacheFolder(kind, material.materialName());
    if (!folder)
        return nullptr;
    auto cache = std::make_shared<LORMaterialCacheData>();
    // Thumbnail, data, title and pages get subfolders of their own, so equal file names in their
    // addresses do not collide.
    cache->setThumbnailPath(*folder + QStringLiteral("/thumb/")
                            + fileNameOfAddress(material.thumbnailURL(), QStringLiteral("thumbnail")));
    cache->setDataPath(*folder + QStringLiteral("/data/") + material.materialName());
    cache->setChecksum(material.checksum());
    if (kind == LORMaterialKind::kTemplate) {
        cache->setTitlePath(*folder + QStringLiteral("/title/")
                            + fileNameOfAddress(material.titleURL(), QStringLiteral("title")));
        QVariantMap pages;
        const QVariantMap addresses = material.pageThumbURLDic();
        // Each page has a folder named after its key: pages "1" and "2" whose addresses both end
        // in "p.png" go to "_1/p.png" and "_2/p.png". The map keeps the keys of the address map,
        // by which the preview download finds its targets.
        for (auto it = addresses.cbegin(); it != addresses.cend(); ++it)
            pages.insert(it.key(), *folder + QStringLiteral("/pages/") + encodedComponent(it.key()) + QLatin1Char('/')
                                       + fileNameOfAddress(it.value().toString(), QStringLiteral("page")));
        cache->setPageThumbPathDic(pages);
    }
    return cache;
}

QString LORMaterialPaths::cacheEntryKey(qint64 kind, const QString& materialName)
{
    // The same name gives "Box/a.png" for one kind and "Illust/a.png" for another. Entries are
    // stored under this text, so changing its form loses track of those already written.
    return kindKey(kind) + QLatin1Char('/') + materialName;
}

QString LORMaterialPaths::groupListFolder() { return KROUtilsPaths::groupListTemplateMaterialListPath(); }

std::optional<QString> LORMaterialPaths::groupFolder(const QString& groupID)
{
    return safeJoinPath(groupListFolder(), groupID);
}

} // namespace lumora
