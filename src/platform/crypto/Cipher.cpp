/*
 * Encrypts or decrypts a byte array with AES-128-CBC through OpenSSL's EVP interface. Both public
 * functions go through run() and differ only in the direction flag; a failing step gives nullopt,
 * not partial output.
 */
#include "platform/crypto/Cipher.h"

#include <openssl/evp.h>

#include <limits>
#include <memory>

namespace lumora::crypto {

namespace {

std::optional<QByteArray> run(const QByteArray& data, const QByteArray& key, bool encrypt)
{
    // OpenSSL reads 16 key bytes without being told the array's size and takes lengths as int, so
    // both are checked first. The margin leaves room for the extra block in the output.
    if (key.size() != 16 || data.size() > std::numeric_limits<int>::max() - 32)
        return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                         &EVP_CIPHER_CTX_free);
    if (!ctx)
        return std::nullopt;
    const unsigned char iv[16] = {};
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, k, iv, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    // PKCS#7 padding is OpenSSL's default.
    QByteArray out(data.size() + 16, Qt::Uninitialized);
    int written = 0;
    int last = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &written,
                         reinterpret_cast<const unsigned char*>(data.constData()),
                         static_cast<int>(data.size()))
            != 1
        || EVP_CipherFinal_ex(ctx.get(), o + written, &last) != 1)
        return std::nullopt;
    // Encrypting adds 1 to 16 bytes of padding, so 5 bytes become 16 and 16 become 32.
    out.truncate(written + last);
    return out;
}

} // namespace

std::optional<QByteArray> aes128CbcEncrypt(const QByteArray& data, const QByteArray& key)
{
    return run(data, key, true);
}

std::optional<QByteArray> aes128CbcDecrypt(const QByteArray& data, const QByteArray& key)
{
    return run(data, key, false);
}

} // namespace lumora::crypto
