/*
 * Turns the strings of a saved book into index records and an empty album. Each lookup below the
 * book type takes the first set whose lists admit the codes chosen before it, then an item of that
 * set, so type, size, page, finish and colour space narrow one another in that order. CreateBook
 * reads the index, runs the lookups, writes the records to the user defaults and calls
 * CreateProject, which takes the book definition path from those defaults. The defaults must
 * therefore be written before the album is made.
 */
#include "project/bookindex/KRONewBookRecord.h"

#include "foundation/utils/KROUtilsFiles.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumObject.h"
#include "platform/UserDefaults.h"
#include "project/bookindex/CKROXmlBookIndex.h"
#include "project/bookindex/KROProductDefaultsSnapshot.h"

namespace lumora {

namespace {

QString s(const char* text) { return QString::fromLatin1(text); }

bool sameCode(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
bool isAll(const QString& code) { return code == s("ALL"); }

// A list admits a code when it holds that code in either case or the exact word "ALL"; for {"A",
// "B"} the wanted "b" is admitted and "c" is not. A missing list reads as empty and admits
// nothing.
bool listMatches(const QVariantList& list, const QString& wanted)
{
    for (const QVariant& v : list)
        if (isAll(v.toString()) || sameCode(v.toString(), wanted))
            return true;
    return false;
}

// The first set whose tested lists admit the wanted codes; nothing when none does.
std::optional<QVariantMap> chooseSet(const QVariantList& sets, const std::vector<std::pair<const char*, QString>>& tests)
{
    // Sets are tried in index order and must pass each test, so a general set placed before a
    // specific one wins.
    for (const QVariant& v : sets) {
        const QVariantMap set = v.toMap();
        bool chosen = true;
        for (const auto& [key, wanted] : tests)
            chosen = chosen && listMatches(set.value(s(key)).toList(), wanted);
        if (chosen)
            return set;
    }
    return std::nullopt;
}

// The first item of the set whose code matches; "ALL" matches when allowed.
std::optional<QVariantMap> chooseItem(const QVariantMap& set, const char* itemsKey, const QString& codeKey,
                                      const QString& wanted, bool allowAll)
{
    // The order counts here too: an "ALL" item ahead of an exact match is the one returned when
    // allowAll is set.
    for (const QVariant& v : set.value(s(itemsKey)).toList()) {
        const QVariantMap item = v.toMap();
        const QString code = item.value(codeKey).toString();
        if (sameCode(code, wanted) || (allowAll && isAll(code)))
            return item;
    }
    return std::nullopt;
}

// Has three outcomes: no admitting set gives true with `value` untouched, a set without the item
// gives false, and a found item fills `value` and gives true. The item keys come from the prefix,
// so "Page" reads "Page_Code" and "Page_Raw".
bool lookUp(const QVariantList& sets, const std::vector<std::pair<const char*, QString>>& tests, const char* itemsKey,
            const char* prefix, const QString& wanted, bool allowAll, TKROXMLValue& value)
{
    const auto set = chooseSet(sets, tests);
    if (!set)
        return true;
    const auto item = chooseItem(*set, itemsKey, s(prefix) + s("_Code"), wanted, allowAll);
    if (!item)
        return false;
    // The code is the item's own, so a wildcard match stores "ALL" and not the wanted code.
    value.code = item->value(s(prefix) + s("_Code")).toString();
    value.raw = item->value(s(prefix) + s("_Raw")).toString();
    return true;
}

} // namespace

bool KRONewBookRecord::SetBookTypeData(const QString& bookType, TKROXMLValue& value, const CKROXmlBookIndex& index)
{
    for (const QVariant& v : index.bookTypes()) {
        const QVariantMap item = v.toMap();
        if (sameCode(item.value(s("BookType_Code")).toString(), bookType)) {
            value.code = item.value(s("BookType_Code")).toString();
            value.raw = item.value(s("BookType_Raw")).toString();
            return true;
        }
    }
    return false;
}

bool KRONewBookRecord::SetBookSizeData(const QString& bookType, const QString& size, TKROXMLValue& value,
                                       const CKROXmlBookIndex& index)
{
    // Wildcard items are off for sizes: a size item "ALL" matches only a wanted "ALL".
    return lookUp(index.sizeSets(), {{"BookType_Code", bookType}}, "BookSize_Set", "BookSize", size, false, value);
}

bool KRONewBookRecord::SetBookPageData(const QString& bookType, const QString& size, const QString& page,
                                       TKROXMLValue& value, const CKROXmlBookIndex& index)
{
    return lookUp(index.pageSets(), {{"BookType_Code", bookType}, {"BookSize_Code", size}}, "Page_Set", "Page", page,
                  true, value);
}

bool KRONewBookRecord::SetBookFinishData(const QString& bookType, const QString& size, const QString& page,
                                         const QString& finish, TKROXMLValue& value, const CKROXmlBookIndex& index)
{
    return lookUp(index.finishSets(), {{"BookType_Code", bookType}, {"BookSize_Code", size}, {"Page_Code", page}},
                  "Finishing_Set", "Finishing", finish, true, value);
}

bool KRONewBookRecord::SetBookColorSpaceData(const QString& bookType, const QString& size, const QString& page,
                                             const QString& finish, const QString& colorSpace, TKROColorSpace& value,
                                             const CKROXmlBookIndex& index)
{
    // Follows the same three outcomes as lookUp(), written out because this record also takes the
    // profile path.
    const auto set = chooseSet(index.colorSpaceSets(), {{"BookType_Code", bookType},
                                                         {"BookSize_Code", size},
                                                         {"Page_Code", page},
                                                         {"Finishing_Code", finish}});
    if (!set)
        return true;
    const auto item = chooseItem(*set, "ColorSpace_Set", s("ColorSpace_Code"), colorSpace, true);
    if (!item)
        return false;
    value.code = item->value(s("ColorSpace_Code")).toString();
    value.file = item->value(s("ColorSpace_File")).toString();
    value.raw = item->value(s("ColorSpace_Raw")).toString();
    return true;
}

std::unique_ptr<KROAlbumObject> KRONewBookRecord::CreateProject(const QString& fileId)
{
    const QString specPath = UserDefaults::standard().string(s("BookSpecFilePath"));
    if (specPath.isEmpty())
        return nullptr;
    // The two parts are joined as they are, with no separator added between them.
    std::unique_ptr<KROAlbumObject> album = KROAlbumObject::albumWithSpecXml(KROUtilsPaths::xmlRootFolderPath() + specPath);
    if (album)
        album->setFileId(fileId);
    return album;
}

std::unique_ptr<KROAlbumObject> KRONewBookRecord::CreateBook(const QStringList& bookStrings, bool adoptOfferedFinish,
                                                             bool* finishRefused)
{
    // Cleared before the first exit, so true can only mean that the finish lookup failed.
    if (finishRefused)
        *finishRefused = false;
    // Index 5 is read further down, so fewer than six strings cannot be used; extra ones are
    // ignored.
    if (bookStrings.size() < 6)
        return nullptr;
    CKROXmlBookIndex index;
    if (!index.ReadXMLFile(KROUtilsPaths::bookIndexXmlFilePath()))
        return nullptr;
    TKROXMLValue bookType, size, page, finish;
    TKROColorSpace colorSpace;
    const QString& t = bookStrings[1];
    const QString& z = bookStrings[2];
    const QString& p = bookStrings[3];
    QString f = bookStrings[4];
    if (!SetBookTypeData(t, bookType, index) || !SetBookSizeData(t, z, size, index)
        || !SetBookPageData(t, z, p, page, index))
        return nullptr;
    // A failure here means that a finish set admits type, size and page but lacks the finish,
    // since a missing set counts as success.
    if (!SetBookFinishData(t, z, p, f, finish, index)) {
        // The tests repeat those of SetBookFinishData, so this is the very set that refused the
        // finish, and its first item is the one to adopt.
        const auto set = chooseSet(index.finishSets(), {{"BookType_Code", t}, {"BookSize_Code", z}, {"Page_Code", p}});
        const QVariantList offered = set ? set->value(s("Finishing_Set")).toList() : QVariantList();
        const QString first = offered.isEmpty() ? QString() : offered.front().toMap().value(s("Finishing_Code")).toString();
        if (!adoptOfferedFinish || first.isEmpty() || !SetBookFinishData(t, z, p, first, finish, index)) {
            if (finishRefused)
                *finishRefused = true;
            return nullptr;
        }
        // The colour space sets are tested against the finish, so the lookup below has to use the
        // adopted one.
        f = first;
    }
    if (!SetBookColorSpaceData(t, z, p, f, bookStrings[5], colorSpace, index))
        return nullptr;

    // Must be taken before setUserDefault() overwrites the keys; taken later, it would save the
    // new product and restore() would undo nothing.
    const KROProductDefaultsSnapshot before;
    index.setUserDefault(bookType, size, page, finish, colorSpace);
    std::unique_ptr<KROAlbumObject> album = CreateProject(bookStrings[0]);
    if (!album)
        before.restore();
    return album;
}

QStringList KRONewBookRecord::GetNewBookCode(const QStringList& bookStrings)
{
    // Padding to six makes the fixed indexes below valid: three strings in give three empty ones
    // after them. File id and colour space pass through unchanged.
    QStringList result;
    for (qsizetype i = 0; i < 6; ++i)
        result.append(i < bookStrings.size() ? bookStrings[i] : QString());
    result[1] = KROUtilsFiles::GetNewBookType(result[1]);
    result[2] = KROUtilsFiles::GetNewBookSize(result[2]);
    result[3] = KROUtilsFiles::GetNewBookPage(result[3]);
    result[4] = KROUtilsFiles::GetNewBookFinish(result[4]);
    return result;
}

} // namespace lumora
