/*
 * Tests text against the field's character rule and length limit; nothing here alters the field,
 * so callers decide what a refusal leads to.
 */
#include "output/dialogs/PdfTextField.h"

namespace lumora {

PdfTextField::PdfTextField(QWidget* parent) : QLineEdit(parent) {}

namespace {
int pdfHexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}
} // namespace

std::optional<QString> PdfTextField::limitCharacters() const
{
    if (_limitType.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) != 0)
        return _limitVal;
    if (_limitVal.size() % 2)
        return std::nullopt;
    QString out;
    for (qsizetype i = 0; i < _limitVal.size(); i += 2) {
        const int hi = pdfHexDigit(_limitVal[i]), lo = pdfHexDigit(_limitVal[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        // The cast through a signed byte extends the sign: "41" gives U+0041, while "80" becomes
        // -128 and then U+FF80.
        const auto byte = static_cast<int8_t>(uint8_t(hi * 16 + lo));
        out += QChar(static_cast<char16_t>(static_cast<int16_t>(byte)));
    }
    return out;
}

bool PdfTextField::isCanInput(const QString& t) const
{
    if (t.isEmpty() || _limitVal.isEmpty())
        return true;
    const auto limit = limitCharacters();
    // A malformed "BINARY" limit refuses any non-empty text, even when the way is neither "allow"
    // nor "deny".
    if (!limit)
        return false;
    const bool allow = _limitWay == QLatin1String("allow");
    const bool deny = _limitWay == QLatin1String("deny");
    if (!allow && !deny)
        return true;
    for (const QChar c : t) {
        const bool listed = limit->contains(c);
        if (allow && !listed)
            return false;
        if (deny && listed)
            return false;
    }
    return true;
}

// The maximum itself still fits: with 100, a text of 101 UTF-16 units is the shortest one refused.
bool PdfTextField::isMaxLength(const QString& t) const { return t.size() > _maxLength; }

} // namespace lumora
