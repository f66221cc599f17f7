#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <mutex>

namespace lumora {

// The user's settings: a dictionary of values kept in a property list file, with registered
// defaults answering for missing keys. Thread-safe; `synchronize` writes at once.
// A file that cannot be read is renamed "<name>.unreadable-<UTC time>" (with a warning) and the
// settings start empty; it is never overwritten.
class UserDefaults {
public:
    // The application's defaults: "<preferences folder>/com.zudidodi.LumoraEditor.plist".
    static UserDefaults& standard();

    explicit UserDefaults(QString path);

    QString path() const { return path_; }

    QVariant object(const QString& key) const;
    QString string(const QString& key) const;
    QVariantMap dictionary(const QString& key) const;
    QVariantList array(const QString& key) const;
    qint64 integer(const QString& key) const;
    double doubleValue(const QString& key) const;
    bool boolValue(const QString& key) const;

    // A value a property list cannot hold (see PropertyList::toData) is refused with a warning;
    // the key keeps its old value.
    void setObject(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // Defaults answer only for keys the user's file does not hold; they are never written.
    void registerDefaults(const QVariantMap& defaults);

    // Writes the stored values now (atomically). False when the file cannot be written; text
    // that had to be changed to fit the file is reported as a warning. Values the file already
    // holds, unchanged since it was read or written, are not written again.
    bool synchronize();
    // Within a batch on its thread, synchronize() of these defaults only marks the values for the
    // one write the outermost batch makes as it ends: a sequence of settings (the start-up's) costs
    // one wait for the disk instead of one each. Other threads write as always.
    class SyncBatch {
    public:
        explicit SyncBatch(UserDefaults& defaults);
        ~SyncBatch();
        SyncBatch(const SyncBatch&) = delete;
        SyncBatch& operator=(const SyncBatch&) = delete;

    private:
        UserDefaults& defaults_;
    };

    // Drops unsaved changes and reads the file again.
    void reload();
    // Forgets every stored value and registered default (a fresh start; tests use it).
    void removeAll();

private:
    void loadLocked() const;
    void setAsideLocked(const QString& why) const;

    QString path_;
    mutable std::mutex mutex_;
    std::mutex writeMutex_; // held by a synchronize from its look at the values to the file's end
    // A synchronize inside a batch is to be made at its end (batches of two threads may share it).
    std::atomic<bool> batchedWriteDue_{false};
    mutable bool loaded_ = false;
    mutable QVariantMap values_;
    mutable bool writeBlocked_ = false; // an unreadable file that could not be set aside
    mutable bool changed_ = false;      // values_ differ from the file's (or there is no file)
    QVariantMap registered_;
};

} // namespace lumora
