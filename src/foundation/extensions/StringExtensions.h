#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace lumora {

// Orderings as the comparison operations report them.
enum ComparisonResult : int { OrderedAscending = -1, OrderedSame = 0, OrderedDescending = 1 };

// Operations added to texts: version and category comparisons, formatting from parameter arrays,
// file-manager-like name order.
struct StringExtensions {
    // The text's leading 32-bit integer (leading blanks and a sign allowed, saturating, 0 when none).
    static int intValue(const QString& text);

    // Dotted versions compared part by part as integers; parts `other` lacks count as 0; parts of
    // `other` beyond the receiver's count are not looked at.
    static ComparisonResult compareVersion(const QString& receiver, const QString& other);
    // The leading integers compared.
    static ComparisonResult compareCategoryID(const QString& receiver, const QString& other);

    // Formats `format` with one parameter per placeholder. Placeholders are "%@" (or "%s"/"%S":
    // the parameter's text) and "%d"/"%i" (its integer); "%%" is a percent sign. A parameter whose
    // type text is not empty is used as its 32-bit integer value. The format often comes from
    // definition files, so it is never handed to printf: any other conversion, unequal array
    // counts or a placeholder count that differs from the parameters give nothing.
    static std::optional<QString> stringWithFormat(const QString& format, const QVariantList& params,
                                                   const QStringList& types);

    // File-manager-like order: case-, width- and composition-insensitive, punctuation significant,
    // digit runs compared as numbers. Thread-safe.
    static ComparisonResult finderCompare(const QString& receiver, const QString& other);

    // The order of picture file names for the JPEG replacement: character by character, a digit
    // counting as its code plus 75 against a character from "0" to "z", so digits sort after
    // letters; with no difference the shorter text first.
    static ComparisonResult compareForRepalace(const QString& receiver, const QString& other);
};

} // namespace lumora
