/*
 * Turns a text into the Base64 of its AES-128-CBC ciphertext and back, and supplies the key string
 * for stored order-account passwords. Encryption goes from UTF-8 bytes through the cipher to
 * Base64; decryption takes the same steps backwards, and a failing cipher call ends either way in
 * a null text. Both directions cut or fill the key in the same helper, so they agree on it. The
 * conversions keep no state; the key string lives in the shared settings and is made on first use
 * under a lock.
 */
#include "foundation/codec/encryptionAES.h"

#include "foundation/codec/Base64.h"
#include "platform/UserDefaults.h"
#include "platform/crypto/Cipher.h"

#include <QRandomGenerator>
#include <QStringDecoder>

#include <cstring>
#include <mutex>

namespace lumora {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The buffer starts as 16 zero bytes and at most 16 key bytes are copied over it: "abc" becomes 3
// bytes and 13 zeros, a 20-byte key loses its last 4. Stored texts depend on this exact rule.
QByteArray key16(const QByteArray& key)
{
    QByteArray k(16, '\0');
    std::memcpy(k.data(), key.constData(), static_cast<size_t>(std::min<qsizetype>(key.size(), 16)));
    return k;
}

} // namespace

std::optional<QByteArray> encryptionAES::AES128EncryptWithKey(const QByteArray& data,
                                                              const QByteArray& key)
{
    return crypto::aes128CbcEncrypt(data, key16(key));
}

std::optional<QByteArray> encryptionAES::ASE128DecryptWithKey(const QByteArray& data,
                                                              const QByteArray& key)
{
    return crypto::aes128CbcDecrypt(data, key16(key));
}

QString encryptionAES::encryptBase64String(const QString& text, const QString& keyString)
{
    const auto cipher = AES128EncryptWithKey(text.toUtf8(), keyString.toUtf8());
    if (!cipher)
        return {};
    return stringInBase64FromData(*cipher);
}

QString encryptionAES::decryptBase64String(const QString& base64, const QString& keyString)
{
    const auto plain = ASE128DecryptWithKey(dataFromBase64String(base64), keyString.toUtf8());
    if (!plain)
        return {};
    // A decoder object is used because it reports invalid bytes through hasError(). The conversion
    // happens on assignment to the QString, so the error can only be asked for after that line.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(*plain);
    if (decoder.hasError())
        return {};
    if (text.isNull())
        text = QStringLiteral(""); // an empty text decrypted is not a failure
    return text;
}

QString encryptionAES::orderAccountKeyString()
{
    static std::mutex mutex;
    // Held from the read to the write, so two threads making the first call cannot each create a
    // key and overwrite the other's.
    std::lock_guard lock(mutex);
    UserDefaults& defaults = UserDefaults::standard();
    const QString key = QLatin1String(kOrderAccountKeyStringKey);
    QString value = defaults.string(key);
    if (!value.isEmpty())
        return value;
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // sizeof counts the closing NUL, hence the - 1; bounded() excludes its limit, so the index
    // runs from 0 to 61.
    for (int i = 0; i < 32; ++i)
        value += QLatin1Char(kChars[QRandomGenerator::system()->bounded(int(sizeof kChars - 1))]);
    defaults.setObject(key, value);
    defaults.synchronize();
    return value;
}

std::string base64Encode(const void* bytes, size_t count)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    std::string out;
    out.reserve((count + 2) / 3 * 4);
    size_t i = 0;
    // Three bytes become four 6-bit indexes: "Man" (4D 61 6E) gives 19, 22, 5, 46, which is
    // "TWFu".
    for (; i + 3 <= count; i += 3) {
        out += kAlphabet[p[i] >> 2];
        out += kAlphabet[(p[i] & 3) << 4 | p[i + 1] >> 4];
        out += kAlphabet[(p[i + 1] & 15) << 2 | p[i + 2] >> 6];
        out += kAlphabet[p[i + 2] & 63];
    }
    // The missing low bits are zero: "M" gives "TQ==", and "Ma" gives "TWE=".
    if (count - i == 1) {
        out += kAlphabet[p[i] >> 2];
        out += kAlphabet[(p[i] & 3) << 4];
        out += "==";
    } else if (count - i == 2) {
        out += kAlphabet[p[i] >> 2];
        out += kAlphabet[(p[i] & 3) << 4 | p[i + 1] >> 4];
        out += kAlphabet[(p[i + 1] & 15) << 2];
        out += '=';
    }
    return out;
}

QByteArray base64Decode(const char* text, size_t length)
{
    if (!text)
        return {};
    if (length == std::string::npos)
        length = std::strlen(text);
    QByteArray out;
    out.reserve(static_cast<qsizetype>((length + 3) / 4 * 3));
    int values[4];
    int collected = 0;
    for (size_t i = 0; i < length; ++i) {
        const int v = FindIndexInB64(text[i]);
        if (v < 0 || v == 64)
            continue; // line breaks, padding and anything else are skipped
        values[collected++] = v;
        if (collected == 4) {
            out += char(values[0] << 2 | values[1] >> 4);
            out += char((values[1] & 15) << 4 | values[2] >> 2);
            out += char((values[2] & 3) << 6 | values[3]);
            collected = 0;
        }
    }
    // Two leftover characters hold one whole byte and three hold two; a single one has just 6 bits
    // and is dropped. "TWE=" leaves 19, 22, 4, which gives 77 and 97, "Ma".
    if (collected >= 2)
        out += char(values[0] << 2 | values[1] >> 4);
    if (collected == 3)
        out += char((values[1] & 15) << 4 | values[2] >> 2);
    return out;
}

QString stringInBase64FromData(const QByteArray& data)
{
    return QString::fromLatin1(base64Encode(data.constData(), static_cast<size_t>(data.size())));
}

QByteArray dataFromBase64String(const QString& text)
{
    // Checked before toLatin1(), which cannot represent every character and would hide the foreign
    // ones from this test.
    for (const QChar c : text) {
        if (c.unicode() > 0x7f)
            return {};
    }
    const QByteArray ascii = text.toLatin1();
    return base64Decode(ascii.constData(), static_cast<size_t>(ascii.size()));
}

} // namespace lumora
