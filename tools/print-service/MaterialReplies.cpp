/*
 * Turns a material command and its parameters into the XML of one file below the data folder.
 * materialReply chooses the branch, and a request value enters a path only after it passed
 * isPlainValue; the kind's folder comes from a fixed table. The list commands then copy the text
 * across and leave out the items that do not suit the query. An empty optional tells the caller to
 * try other handlers, while a failure inside a known command gives the refusal reply. Nothing is
 * cached, so an edited file shows in the next reply.
 */
#include "MaterialReplies.h"

#include <QFile>
#include <QRegularExpression>

namespace lumora::printservice {

namespace {

// Compared with the size before anything is read: a file of exactly 4194304 bytes still passes,
// one byte more counts as missing.
constexpr qint64 kMaxListBytes = 4 * 1024 * 1024;

// Ties a "PARAM" value to a folder name. The path is built from the table's text, not from the
// request's.
struct Kind {
    const char* param;
    const char* folder;
};
constexpr Kind kKinds[] = {
    {"4205", "Box"}, {"4202", "Illust"}, {"4203", "Mask"}, {"4204", "Board"}, {"4207", "DesignBoard"}, {"4208", "Template"},
};

// Well-formed XML without items, shared by all the refusals in materialReply.
const QByteArray kRefused = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list value=\"1\"/>\n";

// A missing, unreadable or oversized file gives nullopt; an empty file is a valid, empty reply.
std::optional<QByteArray> readList(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxListBytes)
        return std::nullopt;
    return file.readAll();
}

// An empty result means an unknown kind. The caller must test for it before building a path, or
// the lookup would land in "materials/" itself.
QString kindFolder(const QString& param)
{
    for (const Kind& kind : kKinds)
        if (param == QLatin1String(kind.param))
            return QString::fromLatin1(kind.folder);
    return QString();
}

// The items of one category: every "item" element whose "categoryid" is the asked one.
QByteArray itemsOfCategory(const QByteArray& list, const QString& categoryID)
{
    // The whole list goes back byte for byte, without the conversion to QString and back.
    if (categoryID == QLatin1String("000"))
        return list;
    // The lazy ".*?" ends at the nearest "</item>", so neighbouring items stay separate matches,
    // and the dot option lets an item span lines. The indentation and trailing white space belong
    // to the match, so a dropped item leaves no blank line.
    static const QRegularExpression item(QStringLiteral("[ \\t]*<item\\b[^>]*>.*?</item>\\s*"),
                                         QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression category(QStringLiteral("categoryid=\"([^\"]*)\""));
    QString text = QString::fromUtf8(list);
    QString out;
    // End of the previous match. Text between matches is copied as it stands, which keeps the
    // list's head and tail. With items at 50-80 and 80-120 and only the second wanted, the output
    // is 0-50, then 80-120, then the rest from 120.
    qsizetype last = 0;
    for (auto it = item.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += text.mid(last, match.capturedStart() - last);
        // The first "categoryid" anywhere in the element decides. An item without one is dropped
        // here, whereas groupSuits lets such a group through.
        const QRegularExpressionMatch id = category.match(match.captured());
        if (id.hasMatch() && id.captured(1) == categoryID)
            out += match.captured();
        last = match.capturedEnd();
    }
    out += text.mid(last);
    return out.toUtf8();
}

// A query filter value that asks for everything.
bool isAny(const QString& value) { return value.isEmpty() || value == QLatin1String("000"); }

// Whether a template group of the list suits the query: its "categoryid" (the categories it is
// listed under, space-separated) holds the asked category, and one of its "books" (type/shape/
// size triples) matches the asked type, shape and size. A group without the attribute suits
// every value.
bool groupSuits(const QString& openingTag, const QString& categoryID, const QString& type, const QString& shape,
                const QString& size)
{
    // The word boundary keeps a longer attribute name that merely ends in "categoryid" from
    // matching.
    static const QRegularExpression categories(QStringLiteral("\\bcategoryid=\"([^\"]*)\""));
    static const QRegularExpression books(QStringLiteral("\\bbooks=\"([^\"]*)\""));
    const QRegularExpressionMatch listed = categories.match(openingTag);
    // Whole entries are compared: a list of "12 123" holds "12" but not "2".
    if (!isAny(categoryID) && listed.hasMatch()
        && !listed.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(categoryID))
        return false;
    const QRegularExpressionMatch made = books.match(openingTag);
    if (!made.hasMatch())
        return true;
    // All three values must fit within one triple. With books="A/1/10 B/2/20", type B, any shape
    // and size 20 match the second; type A with size 20 matches neither. An attribute that is
    // present but empty has no triples and suits nothing.
    for (const QString& book : made.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = book.split(QLatin1Char('/'));
        // The size test comes first because it guards the three indexed reads; a malformed triple
        // is passed over.
        if (parts.size() == 3 && (isAny(type) || parts[0] == type) && (isAny(shape) || parts[1] == shape)
            && (isAny(size) || parts[2] == size))
            return true;
    }
    return false;
}

// The template groups that suit a query, without the service's own filter attributes.
QByteArray groupsOfQuery(const QByteArray& list, const QString& categoryID, const QString& type, const QString& shape,
                         const QString& size)
{
    // Group 1 is the opening tag alone, so filtering and attribute removal leave the nested
    // elements untouched.
    static const QRegularExpression item(QStringLiteral("[ \\t]*(<item\\b[^>]*>).*?</item>\\s*"),
                                         QRegularExpression::DotMatchesEverythingOption);
    // The leading space is removed with the attribute, so the tag closes up without gaps.
    static const QRegularExpression filters(QStringLiteral(" (categoryid|books)=\"[^\"]*\""));
    const QString text = QString::fromUtf8(list);
    QString out;
    qsizetype last = 0;
    for (auto it = item.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += text.mid(last, match.capturedStart() - last);
        // capturedStart counts from the start of the whole text, so the match's own start is
        // subtracted. For a match at 200 with two spaces of indentation the tag starts at 202,
        // which is position 2 in the captured copy.
        if (groupSuits(match.captured(1), categoryID, type, shape, size))
            out += match.captured().replace(match.capturedStart(1) - match.capturedStart(), match.capturedLength(1),
                                            QString(match.captured(1)).remove(filters));
        last = match.capturedEnd();
    }
    out += text.mid(last);
    return out.toUtf8();
}

// A query value that names a reply file: a short plain word, never a path.
bool isPlainValue(const QString& value)
{
    // Neither a dot nor a slash is in the set, so a value cannot climb out of its folder or bring
    // its own extension. An empty value fails too.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,32}$"));
    return plain.match(value).hasMatch();
}

} // namespace

std::optional<QByteArray> materialReply(const QString& dataFolder, const QString& command,
                                        const std::function<QString(const char* key)>& parameter)
{
    const QString materials = dataFolder + QStringLiteral("/service/materials/");
    if (command == QLatin1String("GETTEMPLATEGROUP_LIST")) {
        const std::optional<QByteArray> list = readList(materials + QStringLiteral("Template/grouplist.xml"));
        if (!list)
            return kRefused;
        return groupsOfQuery(*list, parameter("CATEGORYID"), parameter("BTYPE"), parameter("BSHAPE"), parameter("BSIZE"));
    }
    if (command == QLatin1String("GETTEMPLATEGROUP_DETAIL")) {
        const QString group = parameter("GROUP_ID");
        if (!isPlainValue(group))
            return kRefused;
        return readList(materials + QStringLiteral("Template/detail/") + group + QStringLiteral(".xml")).value_or(kRefused);
    }
    if (command == QLatin1String("GETTEMPLATE")) {
        const QString group = parameter("GROUP_ID"), type = parameter("BTYPE"), size = parameter("BSIZE");
        // All three values become part of the file name, so each is checked. Group 12, type A and
        // size 20 read "12_A_20.xml". "000" is no wildcard here but would be looked up literally.
        if (!isPlainValue(group) || !isPlainValue(type) || !isPlainValue(size))
            return kRefused;
        return readList(materials + QStringLiteral("Template/template/") + group + QLatin1Char('_') + type
                        + QLatin1Char('_') + size + QStringLiteral(".xml"))
            .value_or(kRefused);
    }
    // The two remaining commands share the kind lookup and differ in the file read and in the
    // filtering.
    const bool category = command == QLatin1String("GETCATEGORY");
    if (!category && command != QLatin1String("GETITEM"))
        return std::nullopt;
    const QString folder = kindFolder(parameter("PARAM"));
    if (folder.isEmpty())
        return kRefused;
    const std::optional<QByteArray> list =
        readList(materials + folder + (category ? QStringLiteral("/category.xml") : QStringLiteral("/items.xml")));
    if (!list)
        return kRefused;
    // Only "000" asks for all items here; an empty category is compared like any other value.
    return category ? *list : itemsOfCategory(*list, parameter("CATEGORYID"));
}

} // namespace lumora::printservice
