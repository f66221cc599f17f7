/*
 * Compares strings in several orders and fills in format strings. intValue() is the shared number
 * reader: version parts, category IDs and text parameters of a format all go through it.
 * stringWithFormat() cuts the format at its percent signs and hands the pieces, each with one
 * parameter, to formatPending(); one rejected piece makes the whole result nullopt.
 */
#include "foundation/extensions/StringExtensions.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <climits>

namespace lumora {

namespace {

ComparisonResult order(long long a, long long b)
{
    return a < b ? OrderedAscending : (a > b ? OrderedDescending : OrderedSame);
}

// One pending format ("%%" pairs and at most one conversion) with its parameter.
std::optional<QString> formatPending(const QString& pending, const QVariant& param, bool asInteger)
{
    QString out;
    bool used = false;
    for (qsizetype i = 0; i < pending.size(); ++i) {
        const QChar c = pending.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (++i >= pending.size())
            return std::nullopt;
        const QChar conv = pending.at(i);
        if (conv == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        // A piece comes with a single parameter, so a second conversion is refused.
        if (used)
            return std::nullopt;
        used = true;
        const int number = param.typeId() == QMetaType::QString ? StringExtensions::intValue(param.toString())
                                                                 : param.toInt();
        // asInteger matters for '@' alone: the text "12abc" gives 12 with it and stays "12abc"
        // without it.
        if (conv == QLatin1Char('@'))
            out += asInteger ? QString::number(number) : param.toString();
        else if (conv == QLatin1Char('d') || conv == QLatin1Char('i'))
            out += QString::number(number);
        else
            return std::nullopt;
    }
    return out;
}

QCollator makeFinderCollator()
{
    QLocale locale = QLocale::system();
    // The C locale has no collation rules; use the neutral ordering of English instead.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Numeric mode compares runs of digits by value, so "file2" sorts before "file10".
    collator.setNumericMode(true);
    collator.setIgnorePunctuation(false);
    return collator;
}

} // namespace

// Skips leading blanks, takes one sign and reads digits up to the first other character: " -12abc"
// gives -12, and a text without digits gives 0.
int StringExtensions::intValue(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text.at(i).unicode() - '0');
        // Capping in each round keeps a long run of digits from overflowing. The cap is one above
        // INT_MAX so that "-2147483648" still reaches INT_MIN; a positive value is cut to INT_MAX
        // below.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

ComparisonResult StringExtensions::compareVersion(const QString& receiver, const QString& other)
{
    const QStringList mine = receiver.split(QLatin1Char('.'));
    const QStringList theirs = other.split(QLatin1Char('.'));
    // An empty receiver counts as the same as any other text.
    if (receiver.isEmpty())
        return OrderedSame;
    for (qsizetype i = 0; i < mine.size(); ++i) {
        const int a = intValue(mine.at(i));
        // Parts compare as numbers, so "1.10" follows "1.9". A part the other text lacks counts as
        // 0: "1.2.1" against "1.2" is descending.
        const int b = i < theirs.size() ? intValue(theirs.at(i)) : 0;
        if (a != b)
            return order(a, b);
    }
    return OrderedSame;
}

ComparisonResult StringExtensions::compareCategoryID(const QString& receiver, const QString& other)
{
    return order(intValue(receiver), intValue(other));
}

std::optional<QString> StringExtensions::stringWithFormat(const QString& format, const QVariantList& params,
                                                         const QStringList& types)
{
    // The lists run in parallel. Of a type only its emptiness matters: a non-empty one asks for an
    // integer.
    if (params.size() != types.size())
        return std::nullopt;
    struct Element {
        QString text;
        bool placeholder;
    };
    QList<Element> work;
    const QStringList segments = format.split(QLatin1Char('%'));
    for (qsizetype i = 0; i < segments.size(); ++i) {
        QString segment = segments.at(i);
        if (i == 0 && segment.isEmpty())
            continue;
        if (segment.isEmpty()) {
            work.append({QStringLiteral("%"), false});
            continue;
        }
        // formatPending() knows '@' but not 's'. "%s: %d" becomes the pieces "%@: " and "%d", and
        // with "a", 5 and empty types gives "a: 5".
        if (segment.at(0) == QLatin1Char('s') || segment.at(0) == QLatin1Char('S'))
            segment[0] = QLatin1Char('@');
        work.append({QLatin1Char('%') + segment, true});
    }
    qsizetype placeholders = 0;
    for (const Element& e : work)
        placeholders += e.placeholder ? 1 : 0;
    // The equal counts also keep params.at(next) in range below.
    if (placeholders != params.size())
        return std::nullopt;

    QString result;
    QString pending;
    qsizetype next = 0;
    for (const Element& e : work) {
        pending += e.text;
        if (!e.placeholder)
            continue;
        const auto segment = formatPending(pending, params.at(next), !types.at(next).isEmpty());
        if (!segment)
            return std::nullopt;
        result += *segment;
        ++next;
        pending.clear();
    }
    return result;
}

ComparisonResult StringExtensions::finderCompare(const QString& receiver, const QString& other)
{
    // Each thread builds its collator on first use and then keeps it.
    thread_local const QCollator collator = makeFinderCollator();
    const int c = collator.compare(receiver, other);
    return c < 0 ? OrderedAscending : (c > 0 ? OrderedDescending : OrderedSame);
}

ComparisonResult StringExtensions::compareForRepalace(const QString& receiver, const QString& other)
{
    // Moves digits behind letters: '0' is 48 and becomes 123, one above 'z', so "a1" follows "ab"
    // (124 against 98). Two digits are both shifted and keep their order. Against a character
    // outside '0' to 'z' a digit keeps its own code.
    auto weight = [](QChar c, QChar against) {
        const int code = c.unicode();
        const int otherCode = against.unicode();
        const bool digit = code >= '0' && code <= '9';
        return digit && otherCode >= '0' && otherCode <= 'z' ? code + 75 : code;
    };
    const qsizetype shorter = std::min(receiver.size(), other.size());
    for (qsizetype i = 0; i < shorter; ++i) {
        const QChar a = receiver.at(i);
        const QChar b = other.at(i);
        if (a == b)
            continue;
        const int wa = weight(a, b);
        const int wb = weight(b, a);
        if (wa != wb)
            return wa < wb ? OrderedAscending : OrderedDescending;
    }
    // Here one text is the start of the other, and the shorter goes first.
    if (receiver.size() == other.size())
        return OrderedSame;
    return receiver.size() < other.size() ? OrderedAscending : OrderedDescending;
}

} // namespace lumora
