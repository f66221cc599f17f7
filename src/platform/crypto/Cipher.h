#pragma once

#include <QByteArray>

#include <optional>

namespace lumora::crypto {

// AES-128 in CBC mode with PKCS#7 padding and an initialisation vector of sixteen zero bytes.
// key must be exactly 16 bytes. Nothing comes back when the cipher fails (for decryption: a
// length that is not whole blocks, or padding that does not verify).
std::optional<QByteArray> aes128CbcEncrypt(const QByteArray& data, const QByteArray& key);
std::optional<QByteArray> aes128CbcDecrypt(const QByteArray& data, const QByteArray& key);

} // namespace lumora::crypto
