#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace lumora {

class LORMaterialCacheData;
class LORMaterialData;

// Material kinds: 0 box layouts, 1 illustrations, 2 die-cut masks, 3 boards, 4 design boards,
// 5 templates. The key names a kind in dictionaries, folders and queue keys.
namespace LORMaterialKind {
constexpr qint64 kBox = 0;
constexpr qint64 kIllust = 1;
constexpr qint64 kMask = 2;
constexpr qint64 kBoard = 3;
constexpr qint64 kDesignBoard = 4;
constexpr qint64 kTemplate = 5;
constexpr qint64 kCount = 6;
} // namespace LORMaterialKind

// The local layout of the service's materials below "MaterialList" in the user data folder:
// per kind "Category" (the category list), "Material" (one folder per material-list request) and
// "Cache" (one folder per material, with "thumb", "data", "title" and "pages" inside). Every name
// from the service that becomes part of a path is one safe component confined to its kind's
// folder; list files have fixed names, never the reply's suggestion.
struct LORMaterialPaths {
    static constexpr const char* kCategoryListFileName = "category.xml";
    static constexpr const char* kMaterialListFileName = "material.xml";
    static constexpr const char* kGroupListFileName = "grouplist.xml";

    // "MaterialList/<key>", empty for no kind.
    static QString kindFolder(qint64 kind);
    static QString categoryFolder(qint64 kind);
    static QString materialFolder(qint64 kind);
    static QString cacheFolder(qint64 kind);
    // The folder of one material-list request: every value has a fixed position, so an empty
    // value can never make two requests share a folder.
    static QString materialListFolder(qint64 kind, const QString& categoryID, const QString& order,
                                      const QString& bookSizeID, const QString& nowPage);
    // "Cache/<material name>"; nothing for a name that is not one plain file name.
    static std::optional<QString> materialCacheFolder(qint64 kind, const QString& materialName);
    // The paths a new cache entry gets for a material, with its checksum; nothing when the
    // material's name cannot name a folder.
    static std::shared_ptr<LORMaterialCacheData> newCacheData(qint64 kind, const LORMaterialData& material);
    // Key of a material's entry in the cache and favourites property lists ("Illust/flower.png"),
    // so one kind never overwrites another's entry.
    static QString cacheEntryKey(qint64 kind, const QString& materialName);
    // "Template/GroupList" and a group's folder in it; nothing for an unsafe identifier.
    static QString groupListFolder();
    static std::optional<QString> groupFolder(const QString& groupID);
    // The last path component of an address, when it is one plain file name; else `fallback`.
    static QString fileNameOfAddress(const QString& address, const QString& fallback);
    // A value as one folder name: never empty, no "/" or "..", distinct for distinct values.
    static QString encodedComponent(const QString& value);
};

} // namespace lumora
