/*
 * Works out which types, sizes, page counts, finishes and colour spaces a book with the given
 * attributes can be changed to. read loads the two files and passes their bytes to readFromData,
 * which parses the index, has readConverts pick the conversion entries that apply to the book, and
 * gives each to extendOffer. That method appends to member lists shared by all entries, level by
 * level, because each level looks up its choices in the ones before it. readFromData then gathers
 * the lists in bookDefinitionDict_. Each reading first clears the results of the one before.
 */
#include "product/change/ChangeBookSelectOffer.h"

#include "foundation/codec/KROSha256.h"
#include "model/bookspec/KROBookSpecReader.h"
#include "platform/Strings.h"
#include "platform/XmlDocument.h"
#include "project/bookindex/CKROXmlBookIndex.h"

#include <QFile>

namespace lumora {

namespace {

QString s(const char* text) { return QString::fromLatin1(text); }

constexpr qint64 kMaxDefinitionBytes = 16 * 1024 * 1024;

// Ties together the three names of one property: its attribute in the book definition, its code
// list in index and conversion entries, and its key in the book's own attributes.
struct Attribute {
    const char* attribute;
    const char* listKey;
    const char* bookKey;
};
constexpr Attribute kAttributes[] = {{"booktype", "BookType_Code", "BookTypeKey"},
                                     {"size", "BookSize_Code", "SizeKey"},
                                     {"page", "Page_Code", "PageKey"},
                                     {"finish", "Finishing_Code", "FinishKey"},
                                     {"colorspace", "ColorSpace_Code", "ColorSpaceKey"}};

// Compares exactly, without a meaning for "ALL". An absent list arrives as an empty one and so
// holds nothing, unlike in `serves`, where a missing list does not restrict.
bool listHolds(const QVariant& list, const QString& code)
{
    for (const QVariant& element : list.toList())
        if (element.toString() == code)
            return true;
    return false;
}

// A book-index entry serves a code when its list holds it or "ALL", or the code is "ALL"; a list
// the index leaves out does not restrict.
bool serves(const QVariantMap& entry, const char* listKey, const QString& code)
{
    if (code == QLatin1String("ALL") || !entry.contains(s(listKey)))
        return true;
    return ChangeBookSelectOffer::listFits(entry.value(s(listKey)), code);
}

// The items of `items` named by the conversion entry's codes, in the entry's order; "ALL" takes
// every item in index order.
void appendNamed(QVariantList* into, const QVariantList& items, const QVariantList& codes, const char* codeKey,
                 const QString& code)
{
    if (code == QLatin1String("ALL")) {
        *into += items;
        return;
    }
    // Adds one item at most, the first with the code; a code that `items` lacks adds nothing.
    for (const QVariant& item : items)
        if (item.toMap().value(s(codeKey)).toString() == code) {
            into->append(item);
            return;
        }
    (void)codes;
}

// One condition from an earlier step: the list under `listKey` must admit `code`. Several levels
// together describe a partly made choice, such as a type and a size.
struct Level {
    const char* listKey;
    QString code;
};

// The set of `setKey` items from the index entries of `section` serving every level, by the
// conversion entry's codes of `codesKey`.
QVariantList offeredSet(const QVariantMap& index, const char* section, const char* setKey, const char* codeKey,
                        const QVariantList& codes, std::initializer_list<Level> levels)
{
    QVariantList set;
    const QVariantList entries = index.value(s(section)).toList();
    // The codes form the outer loop, so the set follows the conversion entry's order and not the
    // index's: codes B, A on an index entry with items A, B give B, then A. An item found in two
    // serving entries is added from both.
    for (const QVariant& c : codes) {
        for (const QVariant& e : entries) {
            const QVariantMap entry = e.toMap();
            bool all = true;
            for (const Level& level : levels)
                all = all && serves(entry, level.listKey, level.code);
            if (all)
                appendNamed(&set, entry.value(s(setKey)).toList(), codes, codeKey, c.toString());
        }
    }
    return set;
}

// The first offer entry whose one-code lists hold the codes.
QVariantMap firstOffered(const QVariantList& list, std::initializer_list<Level> levels)
{
    // The earliest record wins when several carry the same codes. Without a match the empty map
    // yields empty sets, so the loops in extendOffer that build on it do not run.
    for (const QVariant& e : list) {
        const QVariantMap entry = e.toMap();
        bool all = true;
        for (const Level& level : levels)
            all = all && listHolds(entry.value(s(level.listKey)), level.code);
        if (all)
            return entry;
    }
    return {};
}

// Offer records hold their codes as lists even when there is just one, so that listHolds can
// search them in firstOffered.
QVariantList one(const QString& code) { return QVariantList{code}; }

} // namespace

// Every refusal returns a null array, which the callers test with isNull to tell which input is
// missing.
QByteArray ChangeBookSelectOffer::readVerified(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.exists() || file.size() > kMaxDefinitionBytes || !file.open(QIODevice::ReadOnly))
        return {};
    // Reads one byte past the limit, so that a file that has grown since the size check shows up
    // as too large instead of being cut off unnoticed.
    QByteArray bytes = file.read(kMaxDefinitionBytes + 1);
    if (bytes.size() > kMaxDefinitionBytes || !KROSha256::checkXmlSHA256FromData(bytes.constData(), bytes.size()))
        return {};
    return bytes;
}

// Builds an entry that stands for no choice: empty code and raw text with a localized name. The
// prefix forms the keys, so "BookType" gives "BookType_Code", "BookType_Raw" and "BookType_Name";
// a colour space also gets an empty file name.
QVariantMap ChangeBookSelectOffer::placeholder(const QString& prefix)
{
    const QString name =
        localizedString(prefix == QLatin1String("Finishing") ? s("STR_LANG_NOTSELECTED") : s("STR_CONV_DEF_SELECT_STR"));
    QVariantMap entry{{prefix + s("_Code"), QString()}, {prefix + s("_Raw"), QString()}, {prefix + s("_Name"), name}};
    if (prefix == QLatin1String("ColorSpace"))
        entry.insert(s("ColorSpace_File"), QString());
    return entry;
}

// The code itself or "ALL" in the list is enough; an empty list fits no code.
bool ChangeBookSelectOffer::listFits(const QVariant& list, const QString& code)
{
    return listHolds(list, code) || listHolds(list, s("ALL"));
}

// Attributes have two roles here. On a "converts" group they restrict which present books the
// group is for; on a "conv" element they name what such a book can be changed to.
QVariantList ChangeBookSelectOffer::readConverts(const QByteArray& bookDefinition, const QVariantMap& bookAttributes)
{
    XmlDocument::Options options;
    options.tidy = true;
    const std::unique_ptr<XmlDocument> document = XmlDocument::fromData(bookDefinition, options);
    // A failed parse gives a null node, so the test below covers both unreadable data and a wrong
    // root.
    const XmlNode root = document ? document->rootElement() : XmlNode();
    QVariantList converts;
    if (root.isNull() || root.name() != QLatin1String("bookspec"))
        return converts;
    for (const XmlNode& group : root.elementsForName(s("converts"))) {
        bool applies = true;
        for (const Attribute& a : kAttributes) {
            bool found = false;
            const QString text = group.attributeForName(s(a.attribute), &found);
            // `found` separates a missing attribute, which does not restrict, from one that is
            // present. A group that lists type "A" and has no size attribute applies to a book of
            // type "A" in any size, but every attribute it does have must fit.
            if (found && !listFits(KROBookSpecReader::codeList(text), bookAttributes.value(s(a.bookKey)).toString()))
                applies = false;
        }
        if (!applies)
            continue;
        for (const XmlNode& conv : group.elementsForName(s("conv"))) {
            QVariantMap entry;
            for (const Attribute& a : kAttributes) {
                bool found = false;
                const QString text = conv.attributeForName(s(a.attribute), &found);
                // A missing attribute becomes the list "ALL", so each entry has all five code
                // lists and appendNamed then takes every item the index offers at that level.
                entry.insert(s(a.listKey), found ? KROBookSpecReader::codeList(text) : one(s("ALL")));
            }
            entry.insert(s("ConvRule"), KROBookSpecReader::convRuleCodeLists(conv));
            converts.append(entry);
        }
    }
    return converts;
}

ChangeBookSelectOffer::Status ChangeBookSelectOffer::read(const QString& bookIndexPath, const QVariantMap& bookAttributes,
                                                          const QString& bookDefinitionPath, const DisplayName& displayName)
{
    const QByteArray index = readVerified(bookIndexPath);
    // The definition is not loaded when the index or the attributes are missing, because
    // readFromData returns before it would need it.
    const QByteArray definition = index.isNull() || bookAttributes.isEmpty() ? QByteArray() : readVerified(bookDefinitionPath);
    return readFromData(index, bookAttributes, definition, displayName);
}

ChangeBookSelectOffer::Status ChangeBookSelectOffer::readFromData(const QByteArray& bookIndex,
                                                                  const QVariantMap& bookAttributes,
                                                                  const QByteArray& bookDefinition,
                                                                  const DisplayName& displayName)
{
    bookIndexDict_.clear();
    convertsArray_.clear();
    bookDefinitionDict_.clear();
    types_.clear();
    sizes_.clear();
    pages_.clear();
    finishes_.clear();
    colorSpaces_.clear();
    if (bookIndex.isNull())
        return Status::NoBookIndex;
    // Without a display-name function the raw text serves as the name.
    const std::optional<QVariantMap> index = CKROXmlBookIndex::readBookIndexDictionary(
        bookIndex, displayName ? displayName : DisplayName([](const QString& raw) { return raw; }));
    if (!index)
        return Status::NoBookIndex;
    // Kept from here on, so the parsed index stays available even when one of the next two checks
    // ends the reading.
    bookIndexDict_ = *index;
    if (bookAttributes.isEmpty())
        return Status::NoBookAttributes;
    if (bookDefinition.isNull())
        return Status::NoBookDefinition;

    // Entries are handled in file order, which matters because extendOffer builds on what earlier
    // entries left in the lists. If none applies, the status is still Read and the type list holds
    // just the placeholder.
    for (const QVariant& entry : readConverts(bookDefinition, bookAttributes)) {
        convertsArray_.append(entry);
        extendOffer(entry.toMap());
    }
    // The placeholder goes only into the published list. types_ stays without it, since
    // extendOffer walks types_ and would otherwise build records for an empty type code.
    bookDefinitionDict_.insert(s("BookType"), QVariantList{placeholder(s("BookType"))} + types_);
    bookDefinitionDict_.insert(s("Size"), sizes_);
    bookDefinitionDict_.insert(s("Page"), pages_);
    bookDefinitionDict_.insert(s("Finish"), finishes_);
    bookDefinitionDict_.insert(s("ColorSpace"), colorSpaces_);
    return Status::Read;
}

// Each level multiplies the records of the one before. Starting from empty lists, one type with
// two sizes, three page counts per size and two finishes per page count gives 1 size record, 2
// page records, 6 finish records and 12 colour-space records.
void ChangeBookSelectOffer::extendOffer(const QVariantMap& entry)
{
    const QVariantList indexTypes = bookIndexDict_.value(s("BookType")).toList();
    for (const QVariant& t : entry.value(s("BookType_Code")).toList())
        appendNamed(&types_, indexTypes, {}, "BookType_Code", t.toString());

    // Every step runs over all types offered so far, also those of earlier entries.
    const auto typeCode = [](const QVariant& type) { return type.toMap().value(s("BookType_Code")).toString(); };
    for (const QVariant& type : types_) {
        const QString t = typeCode(type);
        // A record is added even when no size is offered; its empty set then stops the later
        // levels for this type.
        sizes_.append(QVariantMap{{s("BookType_Code"), one(t)},
                                  {s("BookSize_Set"), offeredSet(bookIndexDict_, "Size", "BookSize_Set", "BookSize_Code",
                                                                 entry.value(s("BookSize_Code")).toList(),
                                                                 {{"BookType_Code", t}})}});
    }
    for (const QVariant& type : types_) {
        const QString t = typeCode(type);
        // The sizes come from the offer, not from the index, so page counts are worked out only
        // for sizes this type can really be changed to.
        for (const QVariant& size : firstOffered(sizes_, {{"BookType_Code", t}}).value(s("BookSize_Set")).toList()) {
            const QString z = size.toMap().value(s("BookSize_Code")).toString();
            pages_.append(QVariantMap{{s("BookType_Code"), one(t)},
                                      {s("BookSize_Code"), one(z)},
                                      {s("Page_Set"), offeredSet(bookIndexDict_, "Page", "Page_Set", "Page_Code",
                                                                 entry.value(s("Page_Code")).toList(),
                                                                 {{"BookType_Code", t}, {"BookSize_Code", z}})}});
        }
    }
    for (const QVariant& type : types_) {
        const QString t = typeCode(type);
        for (const QVariant& size : firstOffered(sizes_, {{"BookType_Code", t}}).value(s("BookSize_Set")).toList()) {
            const QString z = size.toMap().value(s("BookSize_Code")).toString();
            const QVariantList pageSet =
                firstOffered(pages_, {{"BookType_Code", t}, {"BookSize_Code", z}}).value(s("Page_Set")).toList();
            // A size without page counts adds no finish record; the colour-space step below deals
            // with that case itself.
            for (const QVariant& page : pageSet) {
                const QString p = page.toMap().value(s("Page_Code")).toString();
                finishes_.append(QVariantMap{
                    {s("BookType_Code"), one(t)},
                    {s("BookSize_Code"), one(z)},
                    {s("Page_Code"), one(p)},
                    {s("Finishing_Set"),
                     offeredSet(bookIndexDict_, "Finish", "Finishing_Set", "Finishing_Code",
                                entry.value(s("Finishing_Code")).toList(),
                                {{"BookType_Code", t}, {"BookSize_Code", z}, {"Page_Code", p}})}});
            }
        }
    }
    const QVariantList colorCodes = entry.value(s("ColorSpace_Code")).toList();
    for (const QVariant& type : types_) {
        const QString t = typeCode(type);
        for (const QVariant& size : firstOffered(sizes_, {{"BookType_Code", t}}).value(s("BookSize_Set")).toList()) {
            const QString z = size.toMap().value(s("BookSize_Code")).toString();
            const QVariantList pageSet =
                firstOffered(pages_, {{"BookType_Code", t}, {"BookSize_Code", z}}).value(s("Page_Set")).toList();
            // With no page counts there is nothing to take finishes from, so the colour spaces are
            // restricted by type and size alone, and the record leaves out the page and finish
            // lists.
            if (pageSet.isEmpty()) {
                colorSpaces_.append(QVariantMap{
                    {s("BookType_Code"), one(t)},
                    {s("BookSize_Code"), one(z)},
                    {s("ColorSpace_Set"), offeredSet(bookIndexDict_, "ColorSpace", "ColorSpace_Set", "ColorSpace_Code",
                                                     colorCodes, {{"BookType_Code", t}, {"BookSize_Code", z}})}});
                continue;
            }
            for (const QVariant& page : pageSet) {
                const QString p = page.toMap().value(s("Page_Code")).toString();
                const QVariantList finishSet =
                    firstOffered(finishes_, {{"BookType_Code", t}, {"BookSize_Code", z}, {"Page_Code", p}})
                        .value(s("Finishing_Set"))
                        .toList();
                // Here each finish gets a record of its own, so a page count with an empty finish
                // set adds none.
                for (const QVariant& finish : finishSet) {
                    const QString f = finish.toMap().value(s("Finishing_Code")).toString();
                    colorSpaces_.append(QVariantMap{
                        {s("BookType_Code"), one(t)},
                        {s("BookSize_Code"), one(z)},
                        {s("Page_Code"), one(p)},
                        {s("Finishing_Code"), one(f)},
                        {s("ColorSpace_Set"),
                         offeredSet(bookIndexDict_, "ColorSpace", "ColorSpace_Set", "ColorSpace_Code", colorCodes,
                                    {{"BookType_Code", t}, {"BookSize_Code", z}, {"Page_Code", p}, {"Finishing_Code", f}})}});
                }
            }
        }
    }
}

} // namespace lumora
