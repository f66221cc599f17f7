/*
 * Reads the XML files behind the selection steps and turns them into maps and lists of codes and
 * paths. The readers share one route: stepFilePath finds the file's name in the book index,
 * readStepFile loads and checks the file, and the reader then walks the children of the root.
 * Failure alerts are raised in readStepFile alone, so a reader that gets no document just returns
 * nothing. No state is kept between calls; each call reads its file again.
 */
#include "product/NewSelectStepFiles.h"

#include "foundation/utils/KRODefinitionPath.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/XmlDocument.h"
#include "platform/Strings.h"
#include "platform/XmlNode.h"
#include "product/ProductSelectionHost.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace lumora {

namespace {

QString s(const char* text) { return QString::fromLatin1(text); }

// Step files are a few kilobytes; a larger one is no step file.
constexpr qint64 kMaxStepFileBytes = 4 * 1024 * 1024;

// The root element of the named step file; nothing (after the alert where one is due) when the
// index names none or the file cannot be read.
std::unique_ptr<XmlDocument> readStepFile(const QString& relative, const NewSelectStepFiles::Alert& alert)
{
    if (relative.isEmpty())
        return nullptr;
    const QString path = KRODefinitionPath::definitionFilePath(relative);
    // When the name cannot be resolved to a full path, the alert shows the relative name instead,
    // so the message still names a file.
    const QString shown = path.isEmpty() ? relative : path;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        if (alert)
            alert("STR_LANG_ERR_XML_FAILED", shown);
        return nullptr;
    }
    QFile file(path);
    QByteArray data;
    // A file that cannot be opened or is too large leaves `data` empty and so ends in the
    // read-failure branch below, not in the missing-file one.
    if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxStepFileBytes)
        data = file.readAll();
    // The decoded text itself is dropped; decoding serves to set the decoder's error flag, so that
    // bytes with invalid UTF-8 are refused before the parser sees them.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(data);
    (void)text;
    std::unique_ptr<XmlDocument> document;
    if (!data.isEmpty() && !decoder.hasError()) {
        XmlDocument::Options options;
        options.tidy = true;
        document = XmlDocument::fromData(data, options);
    }
    // One alert covers every way of failing after the file was found: not opened, too large,
    // empty, not UTF-8, not parsed, or without a root element.
    if (!document || document->rootElement().isNull()) {
        if (alert)
            alert("STR_LANG_ERR_XML_READ_FAILED", path);
        return nullptr;
    }
    return document;
}

std::vector<XmlNode> items(const XmlNode& parent) { return parent.elementsForName(s("item")); }

} // namespace

NewSelectStepFiles::Alert NewSelectStepFiles::hostAlert(ProductSelectionHost* host)
{
    // The returned function keeps the plain pointer, so the host must outlive it. With a null host
    // the alert does nothing, and the readers still return nothing on failure.
    return [host](const char* messageKey, const QString& path) {
        if (host)
            host->runAlert(localizedString(s("STR_LANG_ERR_XML_TITLE")),
                           localizedString(QLatin1String(messageKey)).replace(s("%@"), path),
                           localizedString(s("STR_LANG_ERR_XML_OK_BTN")), true);
    };
}

QString NewSelectStepFiles::stepFilePath(const QVariantMap& bookIndex, const QString& listKey, const QVariantMap& match)
{
    for (const QVariant& entry : bookIndex.value(listKey).toList()) {
        // A plain path has no fields to compare, so it serves only when no match is asked for.
        // With a match, the first plain path ends the search with an empty result.
        if (entry.typeId() == QMetaType::QString)
            return match.isEmpty() ? entry.toString() : QString();
        const QVariantMap fields = entry.toMap();
        bool fits = true;
        // Every pair in `match` must agree, compared as text; the loop stops at the first that
        // does not. With {"BookType": "A", "Size": "S"}, an entry for "A" and "M" is passed over.
        // An empty `match` takes the first entry.
        for (auto it = match.cbegin(); it != match.cend() && fits; ++it)
            fits = fields.value(it.key()).toString() == it.value().toString();
        // A fitting entry without "FilePath" gives an empty string, which readStepFile treats as
        // no file named, without an alert.
        if (fits)
            return fields.value(s("FilePath")).toString();
    }
    return QString();
}

std::optional<QVariantMap> NewSelectStepFiles::readBookTypeFile(const QVariantMap& bookIndex, const Alert& alert)
{
    const auto document = readStepFile(stepFilePath(bookIndex, s("BookTypeFilePathKey")), alert);
    if (!document)
        return std::nullopt;
    // The codes are kept in a list of their own because a QVariantMap sorts by key and would lose
    // the file's order. A code given twice stands twice in the list, while the map keeps the later
    // path.
    QStringList keys;
    QVariantMap buttons, panels, details;
    bool any = false;
    for (const XmlNode& item : items(document->rootElement())) {
        // Set by any item, whatever its id, so a file whose items have only other ids gives empty
        // collections instead of nothing.
        any = true;
        const QString id = item.attributeForName(s("id"));
        const QString key = item.attributeForName(s("key"));
        const QString path = item.attributeForName(s("filepath"));
        if (id == QLatin1String("booktype")) {
            keys.append(key);
            buttons.insert(key, path);
        } else if (id == QLatin1String("booktype_bg")) {
            panels.insert(key, path);
        } else if (id == QLatin1String("booktype_bg2")) {
            details.insert(key, path);
        }
    }
    if (!any)
        return std::nullopt;
    return QVariantMap{{s("key"), keys}, {s("booktype"), buttons}, {s("booktype_bg"), panels}, {s("booktype_bg2"), details}};
}

std::optional<QVariantMap> NewSelectStepFiles::readSizeFile(const QVariantMap& bookIndex, const QString& bookType,
                                                            const QString& shape, const Alert& alert)
{
    const auto document = readStepFile(stepFilePath(bookIndex, s("SizeFilePathKey"), {{s("BookType"), bookType}}), alert);
    if (!document)
        return std::nullopt;
    // `shapes` and `lists` run in parallel: the shape key at index i belongs to the size list at
    // index i, so both are appended together.
    QStringList shapes;
    QVariantList lists;
    for (const XmlNode& element : document->rootElement().elementsForName(s("shape"))) {
        const QString key = element.attributeForName(s("key"));
        // An empty `shape` keeps every shape; otherwise the element's key must equal it or be
        // "ALL".
        if (!shape.isEmpty() && key != shape && key != QLatin1String("ALL"))
            continue;
        QStringList codes, paths;
        QVariantMap list;
        for (const XmlNode& item : items(element)) {
            // This item gives one picture for the whole shape. It is kept out of the codes and
            // paths, which must stay the same length because they are paired by index. Items with
            // any other id count as sizes.
            if (item.attributeForName(s("id")) == QLatin1String("booksize_bg")) {
                list.insert(s("filepath"), item.attributeForName(s("filepath")));
                continue;
            }
            codes.append(item.attributeForName(s("key")));
            paths.append(item.attributeForName(s("filepath")));
        }
        list.insert(s("keyArray"), codes);
        list.insert(s("filePathArray"), paths);
        shapes.append(key);
        lists.append(list);
    }
    // When no shape fits, both lists are empty but a map is still returned, so a caller has to
    // check for an empty "key" list.
    return QVariantMap{{s("key"), shapes}, {s("booksize"), lists}};
}

std::optional<QVariantMap> NewSelectStepFiles::readFinishFile(const QVariantMap& bookIndex, const QString& bookType,
                                                              const Alert& alert)
{
    const auto document =
        readStepFile(stepFilePath(bookIndex, s("FinishFilePathKey"), {{s("BookType"), bookType}}), alert);
    if (!document)
        return std::nullopt;
    QStringList codes, paths;
    QVariantMap result;
    bool any = false;
    for (const XmlNode& item : items(document->rootElement())) {
        any = true;
        const QString id = item.attributeForName(s("id"));
        // Only these two ids count here; any other item is skipped, but it still marks the file as
        // not empty.
        if (id == QLatin1String("bookfinish")) {
            codes.append(item.attributeForName(s("key")));
            paths.append(item.attributeForName(s("filepath")));
        } else if (id == QLatin1String("bookfinish_bg")) {
            // The key exists in the result only when the file has such an item; with several, the
            // last path stays.
            result.insert(s("bookfinish_bg"), item.attributeForName(s("filepath")));
        }
    }
    if (!any)
        return std::nullopt;
    result.insert(s("keyArray"), codes);
    result.insert(s("filePathArray"), paths);
    return result;
}

std::optional<QVariantMap> NewSelectStepFiles::readPageFile(const QVariantMap& bookIndex, const QString& bookType,
                                                            const QString& size, const Alert& alert)
{
    const auto document = readStepFile(
        stepFilePath(bookIndex, s("PageFilePathKey"), {{s("BookType"), bookType}, {s("Size"), size}}), alert);
    if (!document)
        return std::nullopt;
    QStringList codes, paths;
    for (const XmlNode& item : items(document->rootElement())) {
        // Items are taken whatever their id, and each adds one code and one path, which keeps the
        // two lists paired by index.
        codes.append(item.attributeForName(s("key")));
        paths.append(item.attributeForName(s("filepath")));
    }
    if (codes.isEmpty())
        return std::nullopt;
    return QVariantMap{{s("keyArray"), codes}, {s("filePathArray"), paths}};
}

std::optional<QString> NewSelectStepFiles::readProductPicture(const QVariantMap& bookIndex, const QString& bookType,
                                                              const QString& size, const QString& finish,
                                                              const QString& id, const Alert& alert)
{
    const auto document =
        readStepFile(stepFilePath(bookIndex, s("ProductFilePathKey"), {{s("BookType"), bookType}}), alert);
    if (!document)
        return std::nullopt;
    // Id, size and finish must all match exactly; "ALL" has no special meaning here. When no item
    // fits, the result is empty without an alert, since the file itself was read.
    for (const XmlNode& item : items(document->rootElement()))
        if (item.attributeForName(s("id")) == id && item.attributeForName(s("size")) == size
            && item.attributeForName(s("finish")) == finish)
            return item.attributeForName(s("filepath"));
    return std::nullopt;
}

std::optional<QVariantMap> NewSelectStepFiles::readTemplateFile(const QVariantMap& bookIndex, const Alert& alert)
{
    const auto document = readStepFile(stepFilePath(bookIndex, s("TemplateFilePathKey")), alert);
    if (!document)
        return std::nullopt;
    // Lists of small maps rather than one map by key, so the file's order and repeated keys are
    // kept.
    QVariantList categories, types, shapes;
    for (const XmlNode& item : items(document->rootElement())) {
        const QString id = item.attributeForName(s("id"));
        const QString key = item.attributeForName(s("key"));
        // A category takes its picture path from an attribute, whereas types and shapes take their
        // name from the text inside the item.
        if (id == QLatin1String("category"))
            categories.append(QVariantMap{{s("filepath"), item.attributeForName(s("filepath"))}, {s("key"), key}});
        else if (id == QLatin1String("booktype"))
            types.append(QVariantMap{{s("name"), item.stringValue()}, {s("key"), key}});
        else if (id == QLatin1String("bookshape"))
            shapes.append(QVariantMap{{s("name"), item.stringValue()}, {s("key"), key}});
    }
    return QVariantMap{{s("category"), categories}, {s("booktype"), types}, {s("bookshape"), shapes}};
}

} // namespace lumora
