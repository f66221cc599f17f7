/*
 * Turns the chosen type, size, page count and finish into a book-attributes record and a set of
 * definition paths, then saves both. The colour space is settled first, because its code takes
 * part in choosing the definition files and also goes into the record. compute only reads the
 * index and hands back a Result; nothing outside changes until store receives that Result and
 * writes it to the user defaults and the application services.
 */
#include "product/NewSelectProductBook.h"

#include "foundation/AppServices.h"
#include "foundation/utils/KROUtilsFiles.h"
#include "platform/UserDefaults.h"

#include <QVariantList>

namespace lumora {

namespace {

QString s(const char* text) { return QString::fromLatin1(text); }

constexpr int kProofBookInfo = 9;
constexpr long kBookQueueID = 0;
constexpr long kAutoLinkage = 2;

// The raw value of `code` in the sets of `list`: every entry is visited, so a later entry's
// match replaces an earlier one.
QString rawValue(const QVariantMap& index, const char* list, const char* setKey, const char* codeKey,
                 const char* rawKey, const QString& code, bool* found)
{
    QString raw;
    *found = false;
    for (const QVariant& entry : index.value(s(list)).toList()) {
        for (const QVariant& item : entry.toMap().value(s(setKey)).toList()) {
            const QVariantMap fields = item.toMap();
            // Within one set the first item with the code decides, since the break below leaves
            // only the inner loop; the search then goes on in the next entry.
            if (fields.value(s(codeKey)).toString() != code)
                continue;
            // A matching item without the raw key leaves the text and `found` from an earlier
            // entry as they were.
            if (fields.contains(s(rawKey))) {
                raw = fields.value(s(rawKey)).toString();
                *found = true;
            }
            break;
        }
    }
    return raw;
}

} // namespace

bool NewSelectProductBook::listHolds(const QVariantMap& entry, const QString& listKey, const QString& code)
{
    const auto it = entry.constFind(listKey);
    // An absent key and an empty list differ: the first returns true here, the second runs through
    // the loop without a match and returns false.
    if (it == entry.constEnd())
        return true;
    for (const QVariant& element : it->toList()) {
        const QString value = element.toString();
        if (value == code || value == QLatin1String("ALL"))
            return true;
    }
    return false;
}

NewSelectProductBook::Result NewSelectProductBook::compute(const QVariantMap& index, const Choice& choice)
{
    Result result;
    // All four lists must hold their code; one that does not rules the entry out.
    const auto fitsProduct = [&](const QVariantMap& entry) {
        return listHolds(entry, s("BookType_Code"), choice.bookType) && listHolds(entry, s("BookSize_Code"), choice.size)
               && listHolds(entry, s("Page_Code"), choice.page) && listHolds(entry, s("Finishing_Code"), choice.finish);
    };

    QVariantMap colorSpace;
    for (const QVariant& v : index.value(s("ColorSpace")).toList()) {
        const QVariantMap entry = v.toMap();
        if (!fitsProduct(entry))
            continue;
        const QVariantList set = entry.value(s("ColorSpace_Set")).toList();
        // The search ends at the first fitting entry even when its set is empty. The colour space
        // then stays empty and later entries are not tried.
        if (!set.isEmpty())
            colorSpace = set.first().toMap();
        break;
    }
    result.hasColorSpace = colorSpace.contains(s("ColorSpace_Code"));
    // Without a colour space this is an empty string, so an entry below that does list colour
    // spaces fits only through "ALL" or an empty element.
    const QString colorSpaceCode = colorSpace.value(s("ColorSpace_Code")).toString();

    const std::pair<const char*, const char*> files[] = {{"BookSpec", "BookSpecFilePath"},
                                                         {"OrderForm", "OrderFormFilePath"},
                                                         {"XMLFormat", "XMLFormatFilePath"},
                                                         {"UI", "UIFilePath"}};
    for (const auto& [list, key] : files) {
        for (const QVariant& v : index.value(s(list)).toList()) {
            const QVariantMap entry = v.toMap();
            if (fitsProduct(entry) && listHolds(entry, s("ColorSpace_Code"), colorSpaceCode)) {
                // A fitting entry without a path still ends the search for this list. Its key is
                // then missing from the result, and store leaves the stored value alone.
                if (entry.contains(s("FilePath")))
                    result.definitionPaths.insert(s(key), entry.value(s("FilePath")).toString());
                break;
            }
        }
    }

    const std::optional<QVariantMap> product =
        KROUtilsFiles::bookProductDict(index, choice.bookType, choice.size, choice.page, choice.finish);

    QVariantMap& record = result.bookAttributes;
    if (!choice.bookType.isEmpty()) {
        record.insert(s("BookTypeKey"), choice.bookType);
        // The types stand directly in their list, not in sets, so rawValue does not apply here;
        // the first entry with the code decides, whereas rawValue lets a later entry win.
        for (const QVariant& v : index.value(s("BookType")).toList()) {
            const QVariantMap entry = v.toMap();
            if (entry.value(s("BookType_Code")).toString() != choice.bookType)
                continue;
            if (entry.contains(s("BookType_Raw")))
                record.insert(s("BookTypeValue"), entry.value(s("BookType_Raw")));
            break;
        }
    }
    struct Lookup {
        // Points into `choice`, so a Lookup is valid only during the call to compute.
        const QString* code;
        const char* key;
        const char* valueKey;
        const char* list;
        const char* setKey;
        const char* codeKey;
        const char* rawKey;
    };
    const Lookup lookups[] = {
        {&choice.size, "SizeKey", "SizeValue", "Size", "BookSize_Set", "BookSize_Code", "BookSize_Raw"},
        {&choice.page, "PageKey", "PageValue", "Page", "Page_Set", "Page_Code", "Page_Raw"},
        {&choice.finish, "FinishKey", "FinishValue", "Finish", "Finishing_Set", "Finishing_Code", "Finishing_Raw"},
    };
    for (const Lookup& l : lookups) {
        // An empty choice adds neither key. A code without a raw text adds only the code, for
        // example "SizeKey" without "SizeValue".
        if (l.code->isEmpty())
            continue;
        record.insert(s(l.key), *l.code);
        bool found = false;
        const QString raw = rawValue(index, l.list, l.setKey, l.codeKey, l.rawKey, *l.code, &found);
        if (found)
            record.insert(s(l.valueKey), raw);
    }
    if (result.hasColorSpace) {
        record.insert(s("ColorSpaceKey"), colorSpaceCode);
        if (colorSpace.contains(s("ColorSpace_Raw")))
            record.insert(s("ColorSpaceValue"), colorSpace.value(s("ColorSpace_Raw")));
        if (colorSpace.contains(s("ColorSpace_File")))
            record.insert(s("ColorSpaceFile"), colorSpace.value(s("ColorSpace_File")));
    }
    // Only a dictionary of exactly five entries is recorded; otherwise the record has no "Product"
    // key.
    if (product && product->size() == 5)
        record.insert(s("Product"), *product);
    return result;
}

void NewSelectProductBook::store(const Result& result)
{
    UserDefaults& defaults = UserDefaults::standard();
    for (auto it = result.definitionPaths.cbegin(); it != result.definitionPaths.cend(); ++it)
        defaults.setObject(it.key(), it.value());
    // The record replaces the stored one as a whole, so a key absent from the new record does not
    // survive from an earlier choice.
    defaults.setObject(s("BookAttributes"), result.bookAttributes);
    if (AppServices* services = AppServices::instance()) {
        services->setConfigurationData(qint64(-1), kProofBookInfo, kBookQueueID);
        services->setConfigurationData(false, kProofBookInfo, kAutoLinkage);
    }
    // Comes last so that it follows all the writes above, and runs even when there are no
    // application services.
    defaults.synchronize();
}

} // namespace lumora
