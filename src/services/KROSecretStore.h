#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace lumora {

// Where the order account's password lives: the desktop's secret store when a secret service
// answers, otherwise a file only the user may read, encrypted (AES-256-GCM) with a random key of
// the user's own kept beside it. Passwords are never logged.
class KROSecretStore {
public:
    enum class Backend { Automatic, SecretService, File };
    // The account under which the order account's password is kept.
    static constexpr const char* kOrderAccount = "order-account";

    // `folder`: where the fallback keeps its key and its secrets (created 0700 when missing).
    explicit KROSecretStore(QString folder = QString(), Backend backend = Backend::Automatic);

    // The store the application uses; tests point it at a folder of their own.
    static KROSecretStore& sharedInstance();
    static void setSharedFolder(const QString& folder, Backend backend = Backend::Automatic);

    bool storePassword(const QString& account, const QString& password);
    // Nothing when no password is stored for the account or it cannot be read back.
    std::optional<QString> readPassword(const QString& account) const;
    bool removePassword(const QString& account);

    // Which store answered the last call (Automatic before any).
    Backend lastBackend() const { return lastBackend_; }
    QString folder() const { return folder_; }
    QString secretsFilePath() const;
    QString keyFilePath() const;

private:
    bool useSecretService() const;
    std::optional<QByteArray> fileKey(bool create) const;
    std::optional<QByteArray> readSecrets(QByteArray* key, bool create) const;

    QString folder_;
    Backend backend_;
    mutable Backend lastBackend_ = Backend::Automatic;
};

} // namespace lumora
