#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace lumora {

// The bytes of the info page's content: each order-form item encoded in Shift_JIS with its
// parameters, each in its own code page, put into the item's "%s" marks. Shift_JIS texts are
// escaped so that a trail byte 0x5C (the backslash) cannot act as a PDF string escape.
class KROInfoPageText {
public:
    KROInfoPageText() = delete;

    static constexpr int kShiftJisCodePage = 932;

    // The text in a Windows code page, through iconv; nothing when the code page is unknown here
    // or a character cannot be represented.
    static std::optional<QByteArray> encode(const QString& text, int codePage);
    static bool isCodePageAvailable(int codePage);

    // A Shift_JIS lead byte (0x81-0x9F, 0xE0-0xFC: with the vendor rows, which names use) is
    // copied with its trail byte, and a trail byte 0x5C gets a second backslash; a lead byte at
    // the very end is copied alone.
    static QByteArray escapeShiftJisString(const QByteArray& text);
    // The same for the other double-byte code pages whose trail bytes include 0x5C (936, 949,
    // 950: lead bytes 0x81-0xFE); any other code page's bytes come back unchanged.
    static QByteArray escapeDoubleByteString(const QByteArray& text, int codePage);
    // Each "%s" of the item, from the left, replaced by the next parameter, and by nothing once
    // they run out. One pass over the item: a parameter's own "%s" stays as it is.
    static QByteArray orderformItemStr(const QByteArray& item, const std::vector<QByteArray>& params);

    // One info-page line from an order-form item ({"item", "param": [{"param", "encoding"}]}).
    // A parameter's own code page is used when it is 0 or more and available, else
    // `languageCodePage` when above 0, else Shift_JIS. An item that cannot be encoded gives an
    // empty line, a parameter that cannot be encoded an empty value. Double-byte results are
    // escaped so that no trail byte can end the PDF string the value stands in.
    static QByteArray itemBytes(const QVariantMap& item, int languageCodePage);
};

} // namespace lumora
