#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>
#include <string>

namespace lumora {

// Texts kept as the Base64 of their AES-128-CBC encryption (PKCS#7 padding, zero IV), with a
// key string given by the caller: its first 16 UTF-8 bytes, a shorter one filled up with zero
// bytes. This only scrambles a stored value for format compatibility; it is no protection
// against anyone who can read the key setting.
class encryptionAES {
public:
    encryptionAES() = delete;

    // Base64 of the encrypted UTF-8 bytes; a null text when encryption fails.
    static QString encryptBase64String(const QString& text, const QString& keyString);
    // The decrypted text; a null text when the data does not decode, decrypt or read as UTF-8.
    static QString decryptBase64String(const QString& base64, const QString& keyString);
    static std::optional<QByteArray> AES128EncryptWithKey(const QByteArray& data,
                                                          const QByteArray& key);
    static std::optional<QByteArray> ASE128DecryptWithKey(const QByteArray& data,
                                                          const QByteArray& key);

    // The key string of the stored order-account password: the setting "OrderAccountKeyString".
    // No key is built into the program; an installation without the setting gets a random
    // 32-character one, made once and kept in the settings so that stored passwords stay
    // readable.
    static QString orderAccountKeyString();
    static constexpr const char* kOrderAccountKeyStringKey = "OrderAccountKeyString";
};

// In-memory Base64 for the encrypted texts.
// The bytes as Base64 text (RFC 4648 alphabet, "=" padding, no line breaks).
QString stringInBase64FromData(const QByteArray& data);
// The bytes a Base64 text stands for; characters outside the alphabet (line breaks) are
// skipped; a text that is not pure ASCII gives empty data.
QByteArray dataFromBase64String(const QString& text);
std::string base64Encode(const void* bytes, size_t count);
// length std::string::npos: up to the first NUL.
QByteArray base64Decode(const char* text, size_t length = std::string::npos);

} // namespace lumora
