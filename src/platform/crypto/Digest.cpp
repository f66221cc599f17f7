/*
 * Computes a file's MD5 through OpenSSL's EVP interface, feeding it in blocks so that memory use
 * does not grow with the file.
 */
#include "platform/crypto/Digest.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace lumora::crypto {

std::optional<QByteArray> md5OfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1)
        return std::nullopt;
    char block[65536];
    for (;;) {
        const qint64 n = file.read(block, sizeof block);
        if (n < 0)
            return std::nullopt;
        // An empty file ends here at once and yields the digest of no data, while a read error has
        // already returned nullopt.
        if (n == 0)
            break;
        if (EVP_DigestUpdate(ctx.get(), block, static_cast<size_t>(n)) != 1)
            return std::nullopt;
    }
    // Sized for the largest EVP digest, then cut to the length OpenSSL reports.
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(digest.data()), &length) != 1)
        return std::nullopt;
    digest.truncate(length);
    return digest;
}

} // namespace lumora::crypto
