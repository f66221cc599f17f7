/*
 * Turns the service's book-index XML into nested QVariant lists and maps, matches products against
 * them and reads two parts of book-definition files: conversion rules and page areas. ReadXMLFile
 * fills the object's lists and index_, while the static readBookIndexDictionary builds a separate,
 * more detailed dictionary and touches no object. GetBookSpecFilePath, ReadConvRuleInfo and
 * setUserDefault look products up in index_, so they find nothing until ReadXMLFile has run.
 * setUserDefault stores the chosen product under "BookAttributes" in the user defaults, and
 * ReadConvRuleInfo reads that record back as the current product. The last index parsed by
 * ReadXMLFile is kept process-wide behind a mutex and shared by all objects of the class.
 */
#include "project/bookindex/CKROXmlBookIndex.h"

#include "foundation/AppServices.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "model/bookspec/KROBookSpecReader.h"
#include "platform/UserDefaults.h"
#include "platform/XmlDocument.h"

#include <QFile>
#include <QStringDecoder>

#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace lumora {

namespace {

// The keys and element names passed here are ASCII literals, so Latin-1 gives the same text as
// UTF-8 would; a literal outside ASCII would come out wrong.
QString s(const char* text) { return QString::fromLatin1(text); }

bool isUtf8(const QByteArray& data)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // decode() returns a lazy object, and the bytes are decoded when it is converted to QString.
    // The variable must therefore stay a QString even though its text is not used; with auto,
    // hasError() would be asked before a single byte was looked at.
    const QString text = decoder.decode(data);
    return !decoder.hasError();
}

// The file as UTF-8 text; nothing when it cannot be read or is not UTF-8.
std::optional<QByteArray> readUtf8(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray data = file.readAll();
    if (!isUtf8(data))
        return std::nullopt;
    return data;
}

// The index and conversion-rule readers ask for recovery, GetSpecPageInfo does not. The result may
// be null, so callers test it before they ask for the root.
std::unique_ptr<XmlDocument> parse(const QByteArray& data, bool recover)
{
    XmlDocument::Options options;
    options.tidy = recover;
    return XmlDocument::fromData(data, options);
}

XmlNode firstChild(const XmlNode& parent, const char* name)
{
    // No match gives a null node, which callers test with isNull() to tell a missing group from an
    // empty one. Further children of the same name are ignored.
    const auto children = parent.elementsForName(s(name));
    return children.empty() ? XmlNode() : children.front();
}

QVariantList codes(const XmlNode& e, const char* attribute)
{
    return KROBookSpecReader::codeList(e.attributeForName(s(attribute)));
}

// The name shown for an item's text, in the running language.
QString shownName(const QString& raw)
{
    // The services object may not exist, in which case the raw text serves as the name.
    return AppServices::instance() ? AppServices::instance()->stringFromCharset(raw) : raw;
}

// "<prefix>_Code", "<prefix>_Raw" and "<prefix>_Name" of one item element.
QVariantMap item(const XmlNode& e, const QString& prefix)
{
    // With prefix "BookSize", an element with val "S1" and text "Small" gives BookSize_Code "S1",
    // BookSize_Raw "Small" and the shown name of "Small" as BookSize_Name. The raw text is kept
    // because renamed() works out the name from it again later.
    const QString raw = e.stringValue();
    return {{prefix + s("_Code"), e.attributeForName(s("val"))}, {prefix + s("_Raw"), raw}, {prefix + s("_Name"), shownName(raw)}};
}

struct ListAttribute {
    const char* attribute;
    const char* key;
};
// The order of the rows matters. readSets and indexDefinitionFiles take the first n of them, so a
// count of 3 means booktype, size and page, and conversionApplies pairs the rows by position with
// its own array of five codes. Moving or adding a row changes what those counts and positions
// mean.
constexpr ListAttribute kListAttributes[] = {{"booktype", "BookType_Code"}, {"size", "BookSize_Code"},
                                             {"page", "Page_Code"},         {"finish", "Finishing_Code"},
                                             {"colorspace", "ColorSpace_Code"}};

// A set of one attribute: the first `listCount` list attributes and its items.
QVariantList readSets(const XmlNode& group, const char* setName, int listCount, const char* itemName,
                      const char* setKey, const char* prefix)
{
    QVariantList sets;
    for (const XmlNode& set : group.elementsForName(s(setName))) {
        QVariantMap entry;
        // For a finish set the count is 3, so the set records the book types, sizes and pages it
        // is valid for, but has no finish list: the finishes are its items.
        for (int i = 0; i < listCount; ++i)
            entry.insert(s(kListAttributes[i].key), codes(set, kListAttributes[i].attribute));
        QVariantList items;
        for (const XmlNode& e : set.elementsForName(s(itemName))) {
            QVariantMap value = item(e, s(prefix));
            // Colour-space items carry a file path besides their code and name. strcmp is needed
            // because itemName is a plain pointer, and equal literals need not share an address.
            if (std::strcmp(itemName, "colorspace-item") == 0)
                value.insert(s("ColorSpace_File"), e.attributeForName(s("filepath")));
            items.append(value);
        }
        entry.insert(s(setKey), items);
        sets.append(entry);
    }
    return sets;
}

// Takes all five lists, so that definitionFileFits finds each key it looks up.
QVariantMap definitionFile(const XmlNode& e)
{
    QVariantMap entry;
    for (const ListAttribute& list : kListAttributes)
        entry.insert(s(list.key), codes(e, list.attribute));
    entry.insert(s("FilePath"), e.attributeForName(s("filepath")));
    return entry;
}

// The four product codes stay single texts rather than lists, because setUserDefault compares them
// for equality. "ALL" has no special meaning in them.
QVariantMap product(const XmlNode& e)
{
    QVariantList prices;
    for (const XmlNode& price : e.elementsForName(s("price")))
        prices.append(QVariantMap{{s("Price"), price.stringValue()}, {s("Min"), price.attributeForName(s("min"))}});
    return {{s("BookType_Code"), e.attributeForName(s("booktype"))},
            {s("BookSize_Code"), e.attributeForName(s("size"))},
            {s("Page_Code"), e.attributeForName(s("page"))},
            {s("Finishing_Code"), e.attributeForName(s("finish"))},
            {s("ProductCode"), e.attributeForName(s("code"))},
            {s("ProductType_Name"), e.attributeForName(s("booktype_name"))},
            {s("ProductCover_Name"), e.attributeForName(s("cover_name"))},
            {s("ProductFinish_Name"), e.attributeForName(s("finish_name"))},
            {s("ProductPriceArray"), prices}};
}

// An empty list fits nothing. emptyOnlyAll decides what an empty code may match: with it, ""
// against a list holding only "" gives false and against "ALL" gives true; without it, both give
// true. The comparison is case-sensitive.
bool listHolds(const QVariantList& list, const QString& code, bool emptyOnlyAll)
{
    for (const QVariant& v : list) {
        const QString element = v.toString();
        if (element == s("ALL") || (!(emptyOnlyAll && code.isEmpty()) && element == code))
            return true;
    }
    return false;
}

// The first fitting entry of a definition-file list, or nothing.
std::optional<QVariantMap> firstFitting(const QVariantList& entries, const CBookInfo& book)
{
    // The order in the file decides between several fitting entries, so a general entry full of
    // "ALL" lists that stands before a more specific one wins.
    for (const QVariant& v : entries) {
        const QVariantMap entry = v.toMap();
        if (CKROXmlBookIndex::definitionFileFits(entry, book))
            return entry;
    }
    return std::nullopt;
}

// A "converts" or "conv" element applies when each of its five lists (missing: "ALL") holds the
// current product's code or "ALL".
bool conversionApplies(const XmlNode& e, const CBookInfo& current)
{
    // These must stand in the same order as the rows of kListAttributes, since both are read with
    // the same index.
    const QString wanted[] = {current.bookType, current.size, current.page, current.finish, current.colorSpace};
    for (int i = 0; i < 5; ++i) {
        bool found = false;
        // found tells an absent attribute from one that is present but empty: the absent one
        // becomes "ALL" and passes, the empty one goes to codeList as it is. With booktype "A,B",
        // a current book type "B" passes, while "C" rejects the element whatever its other lists
        // say.
        const QString text = e.attributeForName(s(kListAttributes[i].attribute), &found);
        const QVariantList list = KROBookSpecReader::codeList(found ? text : s("ALL"));
        if (!list.contains(wanted[i]) && !list.contains(s("ALL")))
            return false;
    }
    return true;
}

// Goes through a float and back, so that numbers get the one form stringFromFloat writes, however
// the file spells them.
QString number(const XmlNode& e, const char* attribute)
{
    return KROBookSpecReader::stringFromFloat(KROBookSpecReader::floatFromString(e.attributeForName(s(attribute))));
}

// Gives the text "{{x, y}, {width, height}}". The attribute names are parameters because a mount
// area holds a second rectangle under "max-x", "max-y", "max-width" and "max-height".
QString rect(const XmlNode& e, const char* x, const char* y, const char* w, const char* h)
{
    return s("{{") + number(e, x) + s(", ") + number(e, y) + s("}, {") + number(e, w) + s(", ") + number(e, h)
           + s("}}");
}

// FinishArea, WhiteBase and Adsorb are present only when their element is, but FillArea and
// BoxArea are inserted even as empty lists. A data file that was found therefore never gives an
// empty map, which keeps it distinct from the empty map GetSpecPageInfo returns when the id is not
// there.
QVariantMap pageAreas(const XmlNode& dataFile)
{
    QVariantMap areas;
    if (const XmlNode finish = firstChild(dataFile, "finish-area"); !finish.isNull())
        areas.insert(s("FinishArea"), rect(finish, "x", "y", "width", "height"));
    if (const XmlNode white = firstChild(dataFile, "whitebase"); !white.isNull())
        areas.insert(s("WhiteBase"),
                     QVariantMap{{s("Size"), s("{") + number(white, "width") + s(", ") + number(white, "height") + s("}")},
                                 {s("DPI"), white.attributeForName(s("dpi"))}});
    if (const XmlNode adsorb = firstChild(dataFile, "adsorb"); !adsorb.isNull())
        areas.insert(s("Adsorb"), QVariantMap{{s("Left"), adsorb.attributeForName(s("left"))},
                                              {s("Right"), adsorb.attributeForName(s("right"))},
                                              {s("Top"), adsorb.attributeForName(s("top"))},
                                              {s("Bottom"), adsorb.attributeForName(s("bottom"))}});
    QVariantList fills;
    for (const XmlNode& fill : dataFile.elementsForName(s("fill-area")))
        fills.append(rect(fill, "x", "y", "width", "height"));
    areas.insert(s("FillArea"), fills);
    QVariantList boxes;
    for (const XmlNode& box : dataFile.elementsForName(s("box-area"))) {
        // Each box has its own list, which keeps the mount areas tied to the box id they were
        // written under.
        QVariantList mounts;
        for (const XmlNode& mount : box.elementsForName(s("box-mount-area")))
            mounts.append(QVariantMap{{s("Offset"), mount.attributeForName(s("offset"))},
                                      {s("BoxMountAreaBox"), rect(mount, "x", "y", "width", "height")},
                                      {s("BoxMountAreaMax"), rect(mount, "max-x", "max-y", "max-width", "max-height")}});
        boxes.append(QVariantMap{{s("BoxArea"), box.attributeForName(s("boxid"))}, {s("BoxMountArea"), mounts}});
    }
    areas.insert(s("BoxArea"), boxes);
    return areas;
}


// --- the whole index as the product choice reads it ---

// Inserts the attribute's text (or its comma list) only when the element has the attribute.
void insertIndexAttribute(QVariantMap* into, const XmlNode& e, const char* attribute, const char* key, bool asList)
{
    bool found = false;
    const QString text = e.attributeForName(s(attribute), &found);
    // Only an absent attribute leaves its key out. One that is present with empty text is still
    // inserted, so a reader of the dictionary can tell the two apart by asking whether the key
    // exists.
    if (!found)
        return;
    into->insert(s(key), asList ? KROBookSpecReader::codeList(text) : QVariant(text));
}

// Differs from item() in leaving out the keys of a missing code or an empty text, and in taking
// the name from the caller's function instead of the running services.
QVariantMap indexItem(const XmlNode& e, const char* prefix, const CKROXmlBookIndex::DisplayName& displayName)
{
    QVariantMap entry;
    const QString p = s(prefix);
    bool found = false;
    const QString code = e.attributeForName(s("val"), &found);
    if (found)
        entry.insert(p + s("_Code"), code);
    const QString raw = e.stringValue();
    if (!raw.isEmpty()) {
        entry.insert(p + s("_Raw"), raw);
        // Calling an empty std::function throws, so it is tested first. Without a function, or
        // when it answers with an empty text, the raw text becomes the name.
        const QString name = displayName ? displayName(raw) : QString();
        entry.insert(p + s("_Name"), name.isEmpty() ? raw : name);
    }
    return entry;
}

// Has the shape of ListAttribute, but its keys can differ by section: the cover finishes store
// their page list under "Page", where the finishes use "Page_Code".
struct IndexListAttribute {
    const char* attribute;
    const char* key;
};

// Describes one group of the index: element is the child of the root, with set and item as the two
// levels below it. Item keys start with prefix, a set's items are stored under itemsKey, and the
// whole group under key. Values are given by position, and prefix comes before itemsKey here but
// after it in IndexGroup; as both are plain text pointers, the compiler does not notice a swap.
struct IndexSection {
    const char* element;
    const char* set;
    std::vector<IndexListAttribute> lists;
    const char* item;
    const char* prefix;
    const char* itemsKey;
    const char* key;
};

// A size set with booktype "A,B" and one item "S1" becomes a map with the list A, B under
// BookType_Code and, under BookSize_Set, a list with one item map whose BookSize_Code is "S1". A
// set without items still gets an entry, with an empty item list.
QVariantList indexSets(const XmlNode& group, const IndexSection& section, const CKROXmlBookIndex::DisplayName& displayName)
{
    QVariantList sets;
    for (const XmlNode& set : group.elementsForName(s(section.set))) {
        QVariantMap entry;
        for (const IndexListAttribute& list : section.lists)
            insertIndexAttribute(&entry, set, list.attribute, list.key, true);
        QVariantList items;
        for (const XmlNode& e : set.elementsForName(s(section.item))) {
            QVariantMap value = indexItem(e, section.prefix, displayName);
            if (std::strcmp(section.item, "colorspace-item") == 0)
                insertIndexAttribute(&value, e, "filepath", "ColorSpace_File", false);
            items.append(value);
        }
        entry.insert(s(section.itemsKey), items);
        sets.append(entry);
    }
    return sets;
}

// The step-file entries of one "-if" element kind: plain paths, or records with the attributes.
void insertIndexStepFiles(QVariantMap* index, const XmlNode& root, const char* element, const char* key,
                          const std::vector<IndexListAttribute>& attributes)
{
    // When the file has no such element the key is left out altogether, rather than set to an
    // empty list.
    const auto elements = root.elementsForName(s(element));
    if (elements.empty())
        return;
    QVariantList entries;
    for (const XmlNode& e : elements) {
        // Without attributes, entries are bare path strings, and an element that has no "filepath"
        // is skipped. With attributes, each element gives a map, even one that lacks the path, and
        // the attributes are kept as whole texts, not split into lists.
        if (attributes.empty()) {
            bool found = false;
            const QString path = e.attributeForName(s("filepath"), &found);
            if (found)
                entries.append(path);
            continue;
        }
        QVariantMap entry;
        insertIndexAttribute(&entry, e, "filepath", "FilePath", false);
        for (const IndexListAttribute& a : attributes)
            insertIndexAttribute(&entry, e, a.attribute, a.key, false);
        entries.append(entry);
    }
    index->insert(s(key), entries);
}

// listCount takes the first rows of kListAttributes: 5 reads all lists, 3 stops after the page
// list.
QVariantList indexDefinitionFiles(const XmlNode& root, const char* element, int listCount)
{
    QVariantList entries;
    for (const XmlNode& e : root.elementsForName(s(element))) {
        QVariantMap entry;
        for (int i = 0; i < listCount; ++i)
            insertIndexAttribute(&entry, e, kListAttributes[i].attribute, kListAttributes[i].key, true);
        insertIndexAttribute(&entry, e, "filepath", "FilePath", false);
        entries.append(entry);
    }
    return entries;
}

// Uses the same keys as product(), but leaves out those whose attribute is missing.
// ProductPriceArray is the exception: it is inserted even when empty.
QVariantMap indexProduct(const XmlNode& e)
{
    QVariantMap entry;
    const std::pair<const char*, const char*> texts[] = {
        {"booktype", "BookType_Code"},     {"size", "BookSize_Code"},        {"page", "Page_Code"},
        {"finish", "Finishing_Code"},      {"code", "ProductCode"},          {"booktype_name", "ProductType_Name"},
        {"cover_name", "ProductCover_Name"}, {"finish_name", "ProductFinish_Name"}};
    for (const auto& [attribute, key] : texts)
        insertIndexAttribute(&entry, e, attribute, key, false);
    QVariantList prices;
    for (const XmlNode& price : e.elementsForName(s("price"))) {
        QVariantMap p;
        // A price element without text still gives a record, just without "Price", so the list
        // keeps one record for each element.
        if (const QString text = price.stringValue(); !text.isEmpty())
            p.insert(s("Price"), text);
        insertIndexAttribute(&p, price, "min", "Min", false);
        prices.append(p);
    }
    entry.insert(s("ProductPriceArray"), prices);
    return entry;
}

} // namespace

namespace {

// What one book-index file reads as: the lists and the entries it adds to the index dictionary.
struct ReadIndex {
    // The groups are held twice, in these lists and as values in entries. The two do not follow
    // each other: whoever changes a list has to insert it into entries again, as renamed() does.
    QVariantList bookTypes, sizeSets, pageSets, finishSets, colorSpaceSets;
    QVariantMap entries;
};

// lists is a count of rows from kListAttributes. into points to the ReadIndex member that receives
// the group, which lets readIndex and renamed() handle the four groups in one loop each.
struct IndexGroup {
    const char* element;
    const char* set;
    int lists;
    const char* item;
    const char* itemsKey;
    const char* prefix;
    const char* key;
    QVariantList ReadIndex::*into;
};
// Each group depends on one attribute more than the one before: sizes on the book type, pages also
// on the size, finishes also on the page, and colour spaces also on the finish. That is why the
// counts run from 1 to 4.
constexpr IndexGroup kIndexGroups[] = {
    {"size", "size-set", 1, "size-item", "BookSize_Set", "BookSize", "Size", &ReadIndex::sizeSets},
    {"page", "page-set", 2, "page-item", "Page_Set", "Page", "Page", &ReadIndex::pageSets},
    {"finish", "finish-set", 3, "finish-item", "Finishing_Set", "Finishing", "Finish", &ReadIndex::finishSets},
    {"colorspace", "colorspace-set", 4, "colorspace-item", "ColorSpace_Set", "ColorSpace", "ColorSpace",
     &ReadIndex::colorSpaceSets},
};

ReadIndex readIndex(const QByteArray& data)
{
    ReadIndex read;
    const std::unique_ptr<XmlDocument> document = parse(data, true);
    const XmlNode root = document ? document->rootElement() : XmlNode();
    // A document that does not parse or has another root gives an empty reading, not an error.
    // ReadXMLFile then still returns true, with empty lists.
    if (root.isNull() || root.name() != s("bookindex"))
        return read;

    read.entries.insert(s("BookIndex_ID"), root.attributeForName(s("id")));
    read.entries.insert(s("BookIndex_Version"), root.attributeForName(s("version")));
    read.entries.insert(s("BookIndex_Checksum"), root.attributeForName(s("checksum")));

    // A missing group leaves its key out of entries, here and in the loop below. renamed() asks
    // for that key before it touches a group.
    if (const XmlNode types = firstChild(root, "booktype"); !types.isNull()) {
        for (const XmlNode& e : types.elementsForName(s("booktype-item")))
            read.bookTypes.append(item(e, s("BookType")));
        read.entries.insert(s("BookType"), read.bookTypes);
    }
    for (const IndexGroup& g : kIndexGroups) {
        const XmlNode element = firstChild(root, g.element);
        if (element.isNull())
            continue;
        read.*g.into = readSets(element, g.set, g.lists, g.item, g.itemsKey, g.prefix);
        read.entries.insert(s(g.key), read.*g.into);
    }

    // Unlike the groups above, these four keys and "Product" are inserted even when the file has
    // no such element, with an empty list.
    const std::pair<const char*, const char*> files[] = {
        {"spec", "BookSpec"}, {"orderform", "OrderForm"}, {"xmlfmt", "XMLFormat"}, {"ui", "UI"}};
    for (const auto& [element, key] : files) {
        QVariantList entries;
        for (const XmlNode& e : root.elementsForName(s(element)))
            entries.append(definitionFile(e));
        read.entries.insert(s(key), entries);
    }
    QVariantList products;
    for (const XmlNode& e : root.elementsForName(s("product")))
        products.append(product(e));
    read.entries.insert(s("Product"), products);
    return read;
}

// The items' shown names given again; false, with nothing copied, when every one is as it was.
bool renamed(QVariantList& items, const QString& prefix)
{
    const QString nameKey = prefix + s("_Name");
    const QString rawKey = prefix + s("_Raw");
    bool changed = false;
    for (qsizetype i = 0; i < items.size(); ++i) {
        QVariantMap value = items.at(i).toMap();
        const QString name = shownName(value.value(rawKey).toString());
        const auto kept = value.constFind(nameKey);
        // The type is tested as well as the text, so a name stored as anything but a string is
        // replaced by one.
        if (kept != value.cend() && kept->typeId() == QMetaType::QString && kept->toString() == name)
            continue;
        value.insert(nameKey, name);
        // Writing through operator[] makes the list detach from the copy it shares with the kept
        // reading, so it is done only for an item whose name really changed; at() above does not
        // detach.
        items[i] = value;
        changed = true;
    }
    return changed;
}

// A kept reading with the shown names given again: they follow the running language, not the file.
ReadIndex renamed(ReadIndex read)
{
    // The list and the value in entries are separate copies, so a changed list has to be inserted
    // again or index_ would go on showing the old names.
    if (read.entries.contains(s("BookType")) && renamed(read.bookTypes, s("BookType")))
        read.entries.insert(s("BookType"), read.bookTypes);
    for (const IndexGroup& g : kIndexGroups) {
        if (!read.entries.contains(s(g.key)))
            continue;
        QVariantList& sets = read.*g.into;
        bool changed = false;
        for (qsizetype i = 0; i < sets.size(); ++i) {
            // set and items are copies. A new name has to be carried back up step by step: the
            // items into the set, the set into the list, and the list into entries.
            QVariantMap set = sets.at(i).toMap();
            QVariantList items = set.value(s(g.itemsKey)).toList();
            if (!renamed(items, s(g.prefix)))
                continue;
            set.insert(s(g.itemsKey), items);
            sets[i] = set;
            changed = true;
        }
        if (changed)
            read.entries.insert(s(g.key), sets);
    }
    return read;
}

// Every open and every new book reads the same index again: what its bytes read as is kept for
// the last path, and used only for the very same bytes (the names shown are given anew).
struct KeptIndex {
    // path and data together identify the reading. As the full bytes are compared, a file that was
    // rewritten under the same path is parsed again, even if its size is unchanged.
    QString path;
    QByteArray data;
    ReadIndex read;
};
// Has to be held for as long as the reference from keptIndex() is in use, not just while it is
// fetched.
std::mutex keptIndexMutex;

KeptIndex& keptIndex()
{
    // The object is never deleted, so it stays usable while other statics are destroyed at exit.
    // The language guarantees that concurrent first calls create it only once.
    static auto* kept = new KeptIndex;
    return *kept;
}

} // namespace

bool CKROXmlBookIndex::ReadXMLFile(const QString& path)
{
    // The lists are emptied before the file is opened, so they are empty after a false return and
    // do not show the previous file's content.
    bookTypes_.clear();
    sizeSets_.clear();
    pageSets_.clear();
    finishSets_.clear();
    colorSpaceSets_.clear();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    std::optional<ReadIndex> read;
    {
        // The lock covers the comparison and the copy. Giving the names anew happens after it is
        // released, so the name lookup does not run under the mutex. Qt's containers share their
        // data until one side writes, which makes the copy cheap and leaves the kept reading
        // unchanged.
        std::lock_guard lock(keptIndexMutex);
        if (keptIndex().path == path && keptIndex().data == data)
            read = keptIndex().read;
    }
    if (read) {
        // These bytes passed the UTF-8 test before they were kept, so it is not repeated. The
        // renamed copy is not stored back: the kept reading holds the names from its first parse,
        // and each later hit compares against those.
        read = renamed(std::move(*read));
    } else {
        if (!isUtf8(data))
            return false;
        read = readIndex(data);
        // Two threads may both miss and parse the same file. Each goes on with its own reading,
        // and the one that stores last determines what is kept.
        std::lock_guard lock(keptIndexMutex);
        keptIndex() = KeptIndex{path, data, *read};
    }
    bookTypes_ = read->bookTypes;
    sizeSets_ = read->sizeSets;
    pageSets_ = read->pageSets;
    finishSets_ = read->finishSets;
    colorSpaceSets_ = read->colorSpaceSets;
    for (auto it = read->entries.cbegin(); it != read->entries.cend(); ++it)
        index_.insert(it.key(), it.value());
    return true;
}

std::optional<QVariantMap> CKROXmlBookIndex::readBookIndexDictionary(const QByteArray& data,
                                                                     const DisplayName& displayName)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The conversion to QString is what runs the decoder, so the variable is needed although its
    // text is not; without it hasError() below would have nothing to report.
    const QString decodedIndex = decoder.decode(data);
    (void)decodedIndex;
    if (decoder.hasError())
        return std::nullopt;
    const std::unique_ptr<XmlDocument> document = parse(data, true);
    const XmlNode root = document ? document->rootElement() : XmlNode();
    if (root.isNull())
        return std::nullopt;
    QVariantMap index;
    if (root.name() != s("bookindex"))
        return index;

    index.insert(s("BookIndex_ID"), root.attributeForName(s("id")));
    index.insert(s("BookIndex_Version"), root.attributeForName(s("version")));
    index.insert(s("BookIndex_Checksum"), root.attributeForName(s("checksum")));

    insertIndexStepFiles(&index, root, "booktype-if", "BookTypeFilePathKey", {});
    QVariantList types;
    if (const XmlNode group = firstChild(root, "booktype"); !group.isNull())
        for (const XmlNode& e : group.elementsForName(s("booktype-item")))
            types.append(indexItem(e, "BookType", displayName));
    // Inserted even when the file has no "booktype" group, while readSection below leaves the key
    // of a missing group out.
    index.insert(s("BookType"), types);

    const IndexListAttribute bookType{"booktype", "BookType_Code"};
    const IndexListAttribute size{"size", "BookSize_Code"};
    const IndexListAttribute page{"page", "Page_Code"};
    const IndexListAttribute finish{"finish", "Finishing_Code"};
    // The arguments follow the order of IndexSection: element, set, lists, item, prefix, items
    // key, index key.
    const IndexSection sizes{"size", "size-set", {bookType}, "size-item", "BookSize", "BookSize_Set", "Size"};
    const IndexSection finishes{"finish", "finish-set", {bookType, size, page}, "finish-item", "Finishing",
                                "Finishing_Set", "Finish"};
    const IndexSection pages{"page", "page-set", {bookType, size}, "page-item", "Page", "Page_Set", "Page"};
    // The cover finishes keep their page and size lists under "Page" and "Size".
    const IndexSection covers{"cover-finish", "cover-finish-set", {bookType, {"page", "Page"}, {"size", "Size"}},
                              "cover-finish-item", "CoverFinishing", "CoverFinishing_Set", "CoverFinishing"};
    const IndexSection colorSpaces{"colorspace", "colorspace-set", {bookType, size, page, finish}, "colorspace-item",
                                   "ColorSpace", "ColorSpace_Set", "ColorSpace"};
    // A section whose group element is missing adds no key; one whose group is there but holds no
    // sets adds an empty list.
    const auto readSection = [&](const IndexSection& section) {
        if (const XmlNode group = firstChild(root, section.element); !group.isNull())
            index.insert(s(section.key), indexSets(group, section, displayName));
    };
    // Not interchangeable with bookType above: the step-file records keep the book type under
    // "BookType", as one text, while the sets keep a list under "BookType_Code".
    const IndexListAttribute oneBookType{"booktype", "BookType"};
    insertIndexStepFiles(&index, root, "size-if", "SizeFilePathKey", {oneBookType});
    readSection(sizes);
    insertIndexStepFiles(&index, root, "finish-if", "FinishFilePathKey", {oneBookType});
    readSection(finishes);
    insertIndexStepFiles(&index, root, "page-if", "PageFilePathKey", {oneBookType, {"size", "Size"}});
    readSection(pages);
    readSection(covers);
    readSection(colorSpaces);
    insertIndexStepFiles(&index, root, "product-if", "ProductFilePathKey", {oneBookType});
    index.insert(s("BookSpec"), indexDefinitionFiles(root, "spec", 5));
    index.insert(s("OrderForm"), indexDefinitionFiles(root, "orderform", 5));
    index.insert(s("XMLFormat"), indexDefinitionFiles(root, "xmlfmt", 5));
    // The "ui" entries take only the book type, size and page lists; the three kinds above take
    // all five.
    index.insert(s("UI"), indexDefinitionFiles(root, "ui", 3));
    QVariantList products;
    for (const XmlNode& e : root.elementsForName(s("product")))
        products.append(indexProduct(e));
    index.insert(s("Product"), products);
    insertIndexStepFiles(&index, root, "template-if", "TemplateFilePathKey", {});
    return index;
}

// All five lists must fit, and a list missing from the entry reads as empty and fits nothing. An
// entry with book type "A" and "ALL" in the other four fits each product of type "A", also one
// whose page or finish code is empty.
bool CKROXmlBookIndex::definitionFileFits(const QVariantMap& entry, const CBookInfo& book)
{
    return listHolds(entry.value(s("BookType_Code")).toList(), book.bookType, false)
           && listHolds(entry.value(s("BookSize_Code")).toList(), book.size, false)
           && listHolds(entry.value(s("Page_Code")).toList(), book.page, true)
           && listHolds(entry.value(s("Finishing_Code")).toList(), book.finish, true)
           && listHolds(entry.value(s("ColorSpace_Code")).toList(), book.colorSpace, false);
}

bool CKROXmlBookIndex::isNoConvert(const QVariantMap& rule)
{
    // A missing key reads as an empty text, which is not "true", so such a rule stays in force.
    return rule.value(s("ConvRule_NoConvert")).toString().compare(s("true"), Qt::CaseInsensitive) == 0;
}

QString CKROXmlBookIndex::GetBookSpecFilePath(const CBookInfo& book) const
{
    // index_ is empty before ReadXMLFile has run, which gives the same empty path as a product
    // that no entry fits.
    const auto winner = firstFitting(index_.value(s("BookSpec")).toList(), book);
    return winner ? winner->value(s("FilePath")).toString() : QString();
}

std::optional<QVariantList> CKROXmlBookIndex::ReadConvRuleInfo(const CBookInfo& book) const
{
    // The two parts are joined without a separator, so one of them has to bring it. When no entry
    // fits, the path is the bare root folder, which cannot be read as a file, and the result is
    // nothing.
    const QString path = KROUtilsPaths::xmlRootFolderPath() + GetBookSpecFilePath(book);
    const QVariantMap attributes = UserDefaults::standard().dictionary(s("BookAttributes"));
    // Two products are at work here: book chooses the definition file, while this one, as
    // setUserDefault stored it, chooses the rule inside the file. A code missing from the defaults
    // reads as empty and is not treated as "ALL"; the element's own list has to allow it.
    const CBookInfo current{attributes.value(s("BookTypeKey")).toString(), attributes.value(s("SizeKey")).toString(),
                            attributes.value(s("PageKey")).toString(), attributes.value(s("FinishKey")).toString(),
                            attributes.value(s("ColorSpaceKey")).toString()};
    const std::optional<QByteArray> data = readUtf8(path);
    if (!data)
        return std::nullopt;
    const std::unique_ptr<XmlDocument> document = parse(*data, true);
    const XmlNode root = document ? document->rootElement() : XmlNode();
    if (root.isNull() || root.name() != s("bookspec"))
        return std::nullopt;
    // Both levels must apply to the current product. If a fitting "converts" has no fitting
    // "conv", the search goes on with the next "converts"; the first "conv" that fits in document
    // order ends it.
    for (const XmlNode& converts : root.elementsForName(s("converts"))) {
        if (!conversionApplies(converts, current))
            continue;
        for (const XmlNode& conv : converts.elementsForName(s("conv"))) {
            if (!conversionApplies(conv, current))
                continue;
            return KROBookSpecReader::convRuleCodeLists(conv);
        }
    }
    return std::nullopt;
}

QVariantMap CKROXmlBookIndex::GetSpecPageInfo(const QString& specPath, const QString& dataFileId)
{
    const std::optional<QByteArray> data = readUtf8(specPath);
    if (!data)
        return {};
    // Parsed without recovery, unlike the index and the conversion rules, and a document that
    // gives no result here reads as having no areas.
    const std::unique_ptr<XmlDocument> document = parse(*data, false);
    if (!document)
        return {};
    // The data files may be spread over several "files" groups. The first one with the id is used,
    // and the comparison is exact.
    for (const XmlNode& files : document->rootElement().elementsForName(s("files")))
        for (const XmlNode& dataFile : files.elementsForName(s("datafile")))
            if (dataFile.attributeForName(s("id")) == dataFileId)
                return pageAreas(dataFile);
    return {};
}

void CKROXmlBookIndex::setUserDefault(const TKROXMLValue& bookType, const TKROXMLValue& size,
                                      const TKROXMLValue& page, const TKROXMLValue& finish,
                                      const TKROColorSpace& colorSpace) const
{
    UserDefaults& defaults = UserDefaults::standard();
    const CBookInfo book{bookType.code, size.code, page.code, finish.code, colorSpace.code};
    const std::pair<const char*, const char*> files[] = {{"BookSpec", "BookSpecFilePath"},
                                                         {"OrderForm", "OrderFormFilePath"},
                                                         {"XMLFormat", "XMLFormatFilePath"},
                                                         {"UI", "UIFilePath"}};
    // A list in which nothing fits writes no key, so that path keeps the value it had in the
    // defaults.
    for (const auto& [list, key] : files)
        if (const auto winner = firstFitting(index_.value(s(list)).toList(), book))
            defaults.setObject(s(key), winner->value(s("FilePath")).toString());

    // Built from nothing and stored as a whole at the end, so an attribute without a code
    // disappears from the record instead of keeping the previous product's value.
    QVariantMap attributes;
    // Holds pointers to the parameters, so that the four attributes share one loop without being
    // copied; they are valid only during this call.
    const std::tuple<const TKROXMLValue*, const char*, const char*> values[] = {
        {&bookType, "BookTypeValue", "BookTypeKey"},
        {&size, "SizeValue", "SizeKey"},
        {&page, "PageValue", "PageKey"},
        {&finish, "FinishValue", "FinishKey"}};
    for (const auto& [value, rawKey, codeKey] : values) {
        if (value->code.isEmpty())
            continue;
        attributes.insert(s(rawKey), value->raw);
        attributes.insert(s(codeKey), value->code);
    }
    // Handled apart from the others because the colour space has its own type and also carries a
    // file.
    if (!colorSpace.code.isEmpty()) {
        attributes.insert(s("ColorSpaceValue"), colorSpace.raw);
        attributes.insert(s("ColorSpaceKey"), colorSpace.code);
        attributes.insert(s("ColorSpaceFile"), colorSpace.file);
    }
    // The first product whose four codes are all equal wins. The colour space plays no part, and
    // "ALL" is not a wildcard here, unlike in the definition-file lists.
    for (const QVariant& v : index_.value(s("Product")).toList()) {
        const QVariantMap p = v.toMap();
        if (p.value(s("BookType_Code")).toString() == book.bookType && p.value(s("BookSize_Code")).toString() == book.size
            && p.value(s("Page_Code")).toString() == book.page && p.value(s("Finishing_Code")).toString() == book.finish) {
            QVariantMap remembered;
            // Only the product's own code, its names and its prices are copied; the four attribute
            // codes are already in the record under their own keys.
            for (const char* key : {"ProductCode", "ProductType_Name", "ProductCover_Name", "ProductFinish_Name",
                                    "ProductPriceArray"})
                remembered.insert(s(key), p.value(s(key)));
            attributes.insert(s("Product"), remembered);
            break;
        }
    }
    // Stored whether or not a product matched; without a match the record simply has no "Product".
    // synchronize() comes last, so that it covers the paths written above as well as this record.
    defaults.setObject(s("BookAttributes"), attributes);
    defaults.synchronize();
}

} // namespace lumora
