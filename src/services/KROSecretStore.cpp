/*
 * Stores, reads and removes account passwords, either in the desktop's secret service through
 * libsecret or in an encrypted file of its own. Each operation first decides which of the two to
 * use and notes the choice, then stays with it; a failure in one does not fall over to the other.
 * In the file form a random key lies in one private file, and a JSON object in another maps each
 * account to its sealed password. The key must exist before anything can be sealed or opened, so
 * it is fetched first and created only when storing.
 */
#include "services/KROSecretStore.h"

#include "platform/StandardFolders.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <libsecret/secret.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace lumora {

namespace {

// Sizes for AES-256-GCM: a 256-bit key, a 96-bit IV and a 128-bit tag. They also fix the layout of
// sealed values and the length of the key file, so changing one makes existing files unreadable.
constexpr int kSecretKeyBytes = 32;
constexpr int kSecretIvBytes = 12;
constexpr int kSecretTagBytes = 16;

const SecretSchema* orderAccountSchema()
{
    // Built once and kept for the run, since callers receive a pointer to it. The zero
    // initialisation leaves the attribute after "account" without a name, which ends the list for
    // libsecret.
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "com.zudidodi.LumoraEditor.OrderAccount";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

// Gives IV, tag and ciphertext joined in that order; openSecret cuts at the same offsets. A 5-byte
// password becomes 12 + 16 + 5 = 33 bytes.
std::optional<QByteArray> sealSecret(const QByteArray& plain, const QByteArray& key)
{
    // A fresh IV for every call: GCM must not see the same IV twice under one key, and the key
    // here is reused for all accounts.
    QByteArray iv(kSecretIvBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(iv.data()), kSecretIvBytes) != 1)
        return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx
        || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                              reinterpret_cast<const unsigned char*>(iv.constData()))
               != 1)
        return std::nullopt;
    // GCM output is as long as its input; the spare block is room that the resize below trims
    // away.
    QByteArray out(plain.size() + 16, Qt::Uninitialized);
    int written = 0;
    int last = 0;
    if (EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                          reinterpret_cast<const unsigned char*>(plain.constData()), int(plain.size()))
            != 1
        || EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &last) != 1)
        return std::nullopt;
    out.resize(written + last);
    QByteArray tag(kSecretTagBytes, Qt::Uninitialized);
    // The tag exists only after the final step, so this call cannot move up.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kSecretTagBytes, tag.data()) != 1)
        return std::nullopt;
    return iv + tag + out;
}

std::optional<QByteArray> openSecret(const QByteArray& sealed, const QByteArray& key)
{
    // 12 + 16 = 28 bytes is the shortest sealed form, that of an empty text; anything shorter
    // cannot be split.
    if (sealed.size() < kSecretIvBytes + kSecretTagBytes)
        return std::nullopt;
    const QByteArray iv = sealed.left(kSecretIvBytes);
    // Not const, because the OpenSSL control call takes the tag through a non-const pointer.
    QByteArray tag = sealed.mid(kSecretIvBytes, kSecretTagBytes);
    const QByteArray body = sealed.mid(kSecretIvBytes + kSecretTagBytes);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx
        || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                              reinterpret_cast<const unsigned char*>(iv.constData()))
               != 1)
        return std::nullopt;
    QByteArray out(body.size() + 16, Qt::Uninitialized);
    int written = 0;
    int last = 0;
    // The update already writes plain text, but it is unverified until the final step has compared
    // the tag. A wrong key or a changed byte makes that step fail, and the buffer is dropped.
    if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                          reinterpret_cast<const unsigned char*>(body.constData()), int(body.size()))
            != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kSecretTagBytes, tag.data()) != 1
        || EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &last) != 1)
        return std::nullopt;
    out.resize(written + last);
    return out;
}

bool makePrivateFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    // Set explicitly because mkpath follows the umask and leaves an existing folder's mode alone.
    // Parent folders are not touched.
    return ::chmod(QFile::encodeName(folder).constData(), S_IRWXU) == 0;
}

bool writePrivateFile(const QString& path, const QByteArray& bytes)
{
    // Created 0600 before anything is written, so the secret is never readable by others, and
    // renamed over the old file once whole.
    const QByteArray target = QFile::encodeName(path);
    const QByteArray name = target + ".part";
    // O_NOFOLLOW makes the open fail if the part name is a symbolic link, so the bytes cannot land
    // in some other file.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    // The mode given to open applies only to a newly created file; a part file left from an
    // earlier run would keep its old one.
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    qint64 done = 0;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            ok = false;
        else
            done += n;
    }
    // The call stands before "&& ok" here and in the next line so that it runs even after a failed
    // write; the descriptor is then closed on every path. Syncing before the rename keeps the new
    // name from pointing at data not yet on disk.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(name.constData(), target.constData()) == 0)
        return true;
    ::unlink(name.constData());
    return false;
}

std::optional<QByteArray> readPrivateFile(const QString& path)
{
    // An empty file gives an empty array, while one that cannot be opened or has too wide a mode
    // gives nothing; callers rely on the difference.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A file others may read or change is not trusted.
    if (file.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther))
        return std::nullopt;
    return file.readAll();
}

QString& sharedSecretFolder()
{
    static QString folder;
    return folder;
}

KROSecretStore::Backend& sharedSecretBackend()
{
    static KROSecretStore::Backend backend = KROSecretStore::Backend::Automatic;
    return backend;
}

} // namespace

// An empty folder selects the default one below the user data folder.
KROSecretStore::KROSecretStore(QString folder, Backend backend) : folder_(std::move(folder)), backend_(backend)
{
    if (folder_.isEmpty())
        folder_ = StandardFolders::userDataFolder() + QStringLiteral("/secrets");
}

KROSecretStore& KROSecretStore::sharedInstance()
{
    static KROSecretStore store(sharedSecretFolder(), sharedSecretBackend());
    return store;
}

void KROSecretStore::setSharedFolder(const QString& folder, Backend backend)
{
    // The two statics only seed the shared store on its first use. If it already exists they have
    // no effect on it, so the members are set as well; either order of calls ends with the same
    // folder and backend.
    sharedSecretFolder() = folder;
    sharedSecretBackend() = backend;
    KROSecretStore& store = sharedInstance();
    store.folder_ = folder.isEmpty() ? StandardFolders::userDataFolder() + QStringLiteral("/secrets") : folder;
    store.backend_ = backend;
}

QString KROSecretStore::secretsFilePath() const { return folder_ + QStringLiteral("/order-account.secrets"); }
QString KROSecretStore::keyFilePath() const { return folder_ + QStringLiteral("/order-account.key"); }

// Evaluated anew for each operation. A forced backend is taken without a test; the automatic
// choice needs both a session bus and a service that answers.
bool KROSecretStore::useSecretService() const
{
    if (backend_ == Backend::File)
        return false;
    if (backend_ == Backend::SecretService)
        return true;
    // Without a session bus there is no secret service to ask.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (error)
        g_error_free(error);
    if (!service)
        return false;
    g_object_unref(service);
    return true;
}

// Returns the stored key if it has exactly 32 bytes, else makes one when allowed.
std::optional<QByteArray> KROSecretStore::fileKey(bool create) const
{
    if (std::optional<QByteArray> key = readPrivateFile(keyFilePath()); key && key->size() == kSecretKeyBytes)
        return key;
    // A key file that exists but was refused above is never replaced: a new key could not open the
    // passwords sealed with the old one.
    if (!create || QFile::exists(keyFilePath()))
        return std::nullopt;
    if (!makePrivateFolder(folder_))
        return std::nullopt;
    QByteArray key(kSecretKeyBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kSecretKeyBytes) != 1)
        return std::nullopt;
    if (!writePrivateFile(keyFilePath(), key))
        return std::nullopt;
    return key;
}

std::optional<QByteArray> KROSecretStore::readSecrets(QByteArray* key, bool create) const
{
    std::optional<QByteArray> k = fileKey(create);
    if (!k)
        return std::nullopt;
    *key = *k;
    // Before the first store there is no secrets file; the empty bytes then parse to an empty JSON
    // object, to which the first account is added.
    return readPrivateFile(secretsFilePath()).value_or(QByteArray());
}

bool KROSecretStore::storePassword(const QString& account, const QString& password)
{
    if (useSecretService()) {
        // Noted before the call, so it names the backend that was tried even when the operation
        // fails.
        lastBackend_ = Backend::SecretService;
        GError* error = nullptr;
        const QByteArray acc = account.toUtf8();
        const QByteArray pw = password.toUtf8();
        // The null before the error argument stands for no cancellation; the one at the end closes
        // the variable list of attribute names and values and must stay last.
        const gboolean ok = secret_password_store_sync(orderAccountSchema(), SECRET_COLLECTION_DEFAULT, "Lumora Editor order account",
                                                       pw.constData(), nullptr, &error, "account", acc.constData(), nullptr);
        if (error)
            g_error_free(error);
        return ok;
    }
    lastBackend_ = Backend::File;
    QByteArray key;
    std::optional<QByteArray> stored = readSecrets(&key, true);
    if (!stored)
        return false;
    // The other accounts stay in the object still sealed; only this account's entry is added or
    // replaced.
    QJsonObject secrets = QJsonDocument::fromJson(*stored).object();
    std::optional<QByteArray> sealed = sealSecret(password.toUtf8(), key);
    if (!sealed)
        return false;
    // Sealed bytes are arbitrary binary, which a JSON text cannot carry, hence Base64.
    secrets.insert(account, QString::fromLatin1(sealed->toBase64()));
    return writePrivateFile(secretsFilePath(), QJsonDocument(secrets).toJson(QJsonDocument::Compact));
}

std::optional<QString> KROSecretStore::readPassword(const QString& account) const
{
    if (useSecretService()) {
        lastBackend_ = Backend::SecretService;
        GError* error = nullptr;
        const QByteArray acc = account.toUtf8();
        gchar* pw = secret_password_lookup_sync(orderAccountSchema(), nullptr, &error, "account", acc.constData(), nullptr);
        if (error)
            g_error_free(error);
        // libsecret returns null both for an error and for an account it does not know, and the
        // caller sees the two alike.
        if (!pw)
            return std::nullopt;
        QString result = QString::fromUtf8(pw);
        // The text belongs to libsecret's allocator and must go back through its own free
        // function, after the copy above has been made.
        secret_password_free(pw);
        return result;
    }
    lastBackend_ = Backend::File;
    QByteArray key;
    // Reading never creates a key: without one, no stored value could be opened anyway.
    std::optional<QByteArray> stored = readSecrets(&key, false);
    if (!stored)
        return std::nullopt;
    const QJsonValue value = QJsonDocument::fromJson(*stored).object().value(account);
    // An unknown account gives an undefined value, which is not a string, so it ends here too.
    if (!value.isString())
        return std::nullopt;
    std::optional<QByteArray> plain = openSecret(QByteArray::fromBase64(value.toString().toLatin1()), key);
    if (!plain)
        return std::nullopt;
    return QString::fromUtf8(*plain);
}

bool KROSecretStore::removePassword(const QString& account)
{
    if (useSecretService()) {
        lastBackend_ = Backend::SecretService;
        const QByteArray acc = account.toUtf8();
        GError* error = nullptr;
        const gboolean ok = secret_password_clear_sync(orderAccountSchema(), nullptr, &error, "account", acc.constData(), nullptr);
        if (error)
            g_error_free(error);
        // The clear call reports whether something was removed, so an unknown account gives false,
        // as in the file branch.
        return ok;
    }
    lastBackend_ = Backend::File;
    QByteArray key;
    std::optional<QByteArray> stored = readSecrets(&key, false);
    if (!stored)
        return false;
    QJsonObject secrets = QJsonDocument::fromJson(*stored).object();
    // Returns before the write, so removing an unknown account leaves the file as it was.
    if (!secrets.contains(account))
        return false;
    secrets.remove(account);
    return writePrivateFile(secretsFilePath(), QJsonDocument(secrets).toJson(QJsonDocument::Compact));
}

} // namespace lumora
