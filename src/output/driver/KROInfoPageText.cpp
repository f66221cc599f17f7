/*
 * Builds the bytes of info page lines from order-form items. itemBytes leads: it encodes the item
 * and its parameters, escapes each result and has orderformItemStr merge them. Escaping has to
 * follow encoding, since it looks at lead and trail bytes, and has to precede merging, since a
 * finished line can mix code pages with different lead bytes. The functions share no state.
 */
#include "output/driver/KROInfoPageText.h"

#include <QVariantList>

#include <cerrno>
#include <iconv.h>

namespace lumora {

namespace {

QByteArray iconvNameOfCodePage(int codePage)
{
    switch (codePage) {
    case 65001: return QByteArrayLiteral("UTF-8");
    case 1200: return QByteArrayLiteral("UTF-16LE");
    case 1201: return QByteArrayLiteral("UTF-16BE");
    case 20127: return QByteArrayLiteral("ASCII");
    case 28591: return QByteArrayLiteral("ISO-8859-1");
    case 51932: return QByteArrayLiteral("EUC-JP");
    case 50220: return QByteArrayLiteral("ISO-2022-JP");
    // Other numbers rely on iconv knowing the "CP" form, so 932 becomes "CP932". A name iconv does
    // not know makes the open fail, which callers see as an unavailable code page.
    default: return "CP" + QByteArray::number(codePage);
    }
}

// Owns one iconv descriptor for converting from UTF-8. A negative code page never reaches
// iconv_open, and a failed open is not closed.
class IconvHandle {
public:
    explicit IconvHandle(int codePage)
        : handle_(codePage < 0 ? iconv_t(-1) : iconv_open(iconvNameOfCodePage(codePage).constData(), "UTF-8"))
    {
    }
    ~IconvHandle()
    {
        if (valid())
            iconv_close(handle_);
    }
    // A copy would close the same descriptor twice.
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool valid() const { return handle_ != iconv_t(-1); }
    iconv_t get() const { return handle_; }

private:
    iconv_t handle_;
};

// Expects a code page that hasBackslashTrailBytes accepts; for a single-byte page the second range
// would be wrong.
bool isDoubleByteLead(unsigned char byte, int codePage)
{
    if (codePage == KROInfoPageText::kShiftJisCodePage)
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    return byte >= 0x81 && byte <= 0xFE;
}

bool hasBackslashTrailBytes(int codePage)
{
    return codePage == KROInfoPageText::kShiftJisCodePage || codePage == 936 || codePage == 949 || codePage == 950;
}

} // namespace

bool KROInfoPageText::isCodePageAvailable(int codePage) { return IconvHandle(codePage).valid(); }

std::optional<QByteArray> KROInfoPageText::encode(const QString& text, int codePage)
{
    IconvHandle converter(codePage);
    if (!converter.valid())
        return std::nullopt;
    QByteArray input = text.toUtf8();
    // A first guess of four output bytes per input byte plus 16; the loop enlarges the buffer if
    // that is too small.
    QByteArray output(input.size() * 4 + 16, Qt::Uninitialized);
    char* in = input.data();
    size_t inLeft = size_t(input.size());
    char* out = output.data();
    size_t outLeft = size_t(output.size());
    while (inLeft > 0) {
        if (iconv(converter.get(), &in, &inLeft, &out, &outLeft) == size_t(-1)) {
            if (errno != E2BIG)
                return std::nullopt; // a character the code page has no bytes for
            // iconv has already moved `in` and `out` past what it converted, so the loop resumes
            // there. The offset is saved first because resize may move the buffer and leave `out`
            // dangling.
            const qsizetype used = out - output.data();
            output.resize(output.size() * 2);
            out = output.data() + used;
            outLeft = size_t(output.size() - used);
        }
    }
    // Stateful encodings end in their initial shift state.
    if (iconv(converter.get(), nullptr, nullptr, &out, &outLeft) == size_t(-1))
        return std::nullopt;
    output.resize(out - output.data());
    return output;
}

QByteArray KROInfoPageText::escapeShiftJisString(const QByteArray& text)
{
    return escapeDoubleByteString(text, kShiftJisCodePage);
}

QByteArray KROInfoPageText::escapeDoubleByteString(const QByteArray& text, int codePage)
{
    if (!hasBackslashTrailBytes(codePage))
        return text;
    QByteArray out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char byte = text.at(i);
        out += byte;
        // Single bytes are copied alone, so a plain backslash is not doubled here. In Shift_JIS
        // the pair 95 5C becomes 95 5C 5C.
        if (!isDoubleByteLead(static_cast<unsigned char>(byte), codePage) || i + 1 >= text.size())
            continue;
        const char trail = text.at(++i);
        out += trail;
        if (trail == '\\')
            out += '\\';
    }
    return out;
}

QByteArray KROInfoPageText::orderformItemStr(const QByteArray& item, const std::vector<QByteArray>& params)
{
    QByteArray out;
    out.reserve(item.size() + 64);
    size_t next = 0;
    for (qsizetype i = 0; i < item.size(); ++i) {
        // Only "%s" is a mark; any other percent sign is copied. "No. %s / %s" with the single
        // parameter "12" gives "No. 12 / ".
        if (item.at(i) == '%' && i + 1 < item.size() && item.at(i + 1) == 's') {
            if (next < params.size())
                out += params[next++];
            ++i;
            continue;
        }
        out += item.at(i);
    }
    return out;
}

QByteArray KROInfoPageText::itemBytes(const QVariantMap& item, int languageCodePage)
{
    const std::optional<QByteArray> itemText = encode(item.value(QStringLiteral("item")).toString(), kShiftJisCodePage);
    if (!itemText)
        return {};
    std::vector<QByteArray> params;
    for (const QVariant& entry : item.value(QStringLiteral("param")).toList()) {
        const QVariantMap param = entry.toMap();
        // A missing "encoding" reads as -1, meaning the parameter has no code page of its own.
        const int own = param.value(QStringLiteral("encoding"), -1).toInt();
        int codePage = kShiftJisCodePage;
        if (own >= 0 && isCodePageAvailable(own))
            codePage = own;
        else if (languageCodePage > 0)
            codePage = languageCodePage;
        const std::optional<QByteArray> bytes = encode(param.value(QStringLiteral("param")).toString(), codePage);
        if (!bytes)
            params.emplace_back();
        else
            params.push_back(escapeDoubleByteString(*bytes, codePage));
    }
    return orderformItemStr(escapeShiftJisString(*itemText), params);
}

} // namespace lumora
