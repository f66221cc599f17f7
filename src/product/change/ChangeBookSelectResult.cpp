/*
 * Works out what a chosen product means for the book, by comparing its five codes with the code
 * lists of book-index, conversion and page-set entries; the first fitting entry in list order
 * decides. userDefaultDict comes first: its "BookSpecFilePath" and "BookAttributes" are what
 * documentArray reads, and the same attributes pick the rules in convRuleArray. Nothing is stored
 * between calls, so the results agree only when they are all made from one choice.
 */
#include "product/change/ChangeBookSelectResult.h"

#include "foundation/utils/KROUtilsFiles.h"
#include "model/bookspec/KROBookSpecReader.h"
#include "platform/XmlDocument.h"
#include "product/change/ChangeBookSelectOffer.h"

namespace lumora {

namespace {

QString s(const char* text) { return QString::fromLatin1(text); }

struct Codes {
    QString type, size, page, finish, colorSpace;
};

// Reads back the keys that userDefaultDict writes through insertGroup; a key that is missing gives
// an empty code.
Codes codesOf(const QVariantMap& attributes)
{
    return {attributes.value(s("BookTypeKey")).toString(), attributes.value(s("SizeKey")).toString(),
            attributes.value(s("PageKey")).toString(), attributes.value(s("FinishKey")).toString(),
            attributes.value(s("ColorSpaceKey")).toString()};
}

// A list the entry leaves out does not restrict.
bool fits(const QVariantMap& entry, const char* key, const QString& code)
{
    // Only a missing key leaves the level open; a key that is there goes to listFits even when its
    // list is empty.
    return !entry.contains(s(key)) || ChangeBookSelectOffer::listFits(entry.value(s(key)), code);
}

bool allFit(const QVariantMap& entry, const Codes& codes)
{
    return fits(entry, "BookType_Code", codes.type) && fits(entry, "BookSize_Code", codes.size)
           && fits(entry, "Page_Code", codes.page) && fits(entry, "Finishing_Code", codes.finish)
           && fits(entry, "ColorSpace_Code", codes.colorSpace);
}

void insertGroup(QVariantMap* attributes, const std::optional<ChangeBookChoice::Value>& value, const char* key,
                 const char* valueKey)
{
    // A level without a value leaves both keys out, while a value with empty texts still writes
    // both.
    if (!value)
        return;
    attributes->insert(s(key), value->code);
    attributes->insert(s(valueKey), value->raw);
}

} // namespace

QVariantMap ChangeBookSelectResult::userDefaultDict(const QVariantMap& bookIndex, const ChangeBookChoice& choice)
{
    // A level without a value gets an empty code, which still fits entries that leave that list
    // out or name "ALL".
    const auto code = [](const std::optional<ChangeBookChoice::Value>& v) { return v ? v->code : QString(); };
    const Codes codes{code(choice.bookType), code(choice.size), code(choice.page), code(choice.finish),
                      code(choice.colorSpace)};
    QVariantMap result;
    const std::pair<const char*, const char*> files[] = {{"BookSpec", "BookSpecFilePath"},
                                                         {"OrderForm", "OrderFormFilePath"},
                                                         {"XMLFormat", "XMLFormatFilePath"},
                                                         {"UI", "UIFilePath"}};
    // Each list is searched on its own, so the four paths may come from entries at different
    // positions. A list without a fitting entry leaves its path key out, which documentArray tests
    // for "BookSpecFilePath".
    for (const auto& [list, key] : files)
        for (const QVariant& e : bookIndex.value(s(list)).toList()) {
            const QVariantMap entry = e.toMap();
            if (allFit(entry, codes)) {
                result.insert(s(key), entry.value(s("FilePath")).toString());
                break;
            }
        }

    QVariantMap attributes;
    insertGroup(&attributes, choice.bookType, "BookTypeKey", "BookTypeValue");
    insertGroup(&attributes, choice.size, "SizeKey", "SizeValue");
    insertGroup(&attributes, choice.page, "PageKey", "PageValue");
    insertGroup(&attributes, choice.finish, "FinishKey", "FinishValue");
    if (choice.colorSpace) {
        insertGroup(&attributes, choice.colorSpace, "ColorSpaceKey", "ColorSpaceValue");
        attributes.insert(s("ColorSpaceFile"), choice.colorSpaceFile);
    }
    // Exact codes here: a product priced for "ALL" pages fits no book.
    const std::optional<QVariantMap> product =
        KROUtilsFiles::bookProductDict(bookIndex, codes.type, codes.size, codes.page, codes.finish);
    // A product of any other size is treated like no product, and "Product" is left out.
    if (product && product->size() == 5)
        attributes.insert(s("Product"), *product);
    result.insert(s("BookAttributes"), attributes);
    return result;
}

QVariantList ChangeBookSelectResult::documentsOfDefinition(const QByteArray& bookDefinition, const QVariantMap& bookAttributes)
{
    XmlDocument::Options options;
    options.tidy = true;
    const std::unique_ptr<XmlDocument> document = XmlDocument::fromData(bookDefinition, options);
    // Bytes that do not parse give a null root and so an empty list, the same result as for
    // another root or no fitting page set.
    const XmlNode root = document ? document->rootElement() : XmlNode();
    if (root.isNull() || root.name() != QLatin1String("bookspec"))
        return {};
    const Codes codes = codesOf(bookAttributes);
    for (const XmlNode& set : root.elementsForName(s("page-set"))) {
        const auto list = [&set](const char* attribute) {
            return QVariant(KROBookSpecReader::codeList(set.attributeForName(s(attribute))));
        };
        bool hasColorSpace = false;
        const QString colorSpace = set.attributeForName(s("colorspace"), &hasColorSpace);
        // Without the attribute the page set is open to every colour space through "ALL"; an
        // attribute that gives an empty list is let through below by isEmpty.
        const QVariantList colorList = hasColorSpace ? KROBookSpecReader::codeList(colorSpace) : QVariantList{s("ALL")};
        if (!ChangeBookSelectOffer::listFits(list("booktype"), codes.type)
            || !ChangeBookSelectOffer::listFits(list("size"), codes.size)
            || !ChangeBookSelectOffer::listFits(list("page"), codes.page)
            || !ChangeBookSelectOffer::listFits(list("finish"), codes.finish)
            || !(colorList.isEmpty() || ChangeBookSelectOffer::listFits(colorList, codes.colorSpace)))
            continue;
        QVariantList documents;
        for (const XmlNode& d : set.elementsForName(s("document")))
            documents.append(QVariantMap{{s("Document_File"), d.attributeForName(s("file"))},
                                         {s("Document_Name"), d.stringValue()}});
        // Returning inside the loop makes the first fitting page set final, even when it holds no
        // documents.
        return documents;
    }
    return {};
}

std::optional<QVariantList> ChangeBookSelectResult::documentArray(const QVariantMap& userDefaults,
                                                                  const ReadDefinition& read)
{
    if (!userDefaults.contains(s("BookSpecFilePath")))
        return std::nullopt;
    const QByteArray bytes = read(userDefaults.value(s("BookSpecFilePath")).toString());
    // The test is for null and not for empty, as ReadDefinition marks a failed read by a null
    // array.
    if (bytes.isNull())
        return std::nullopt;
    return documentsOfDefinition(bytes, userDefaults.value(s("BookAttributes")).toMap());
}

std::optional<QVariantList> ChangeBookSelectResult::convRuleArray(const QVariantList& converts,
                                                                  const QVariantMap& bookAttributes)
{
    const Codes codes = codesOf(bookAttributes);
    for (const QVariant& e : converts) {
        const QVariantMap entry = e.toMap();
        // A fitting entry without "ConvRule" gives an empty list, which callers can tell from no
        // fitting entry.
        if (allFit(entry, codes))
            return entry.value(s("ConvRule")).toList();
    }
    return std::nullopt;
}

} // namespace lumora
