#include "platform/UserDefaults.h"

#include "platform/PropertyList.h"
#include "platform/StandardFolders.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <limits>
#include <utility>

namespace lumora {

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults(StandardFolders::preferencesFolder() + QLatin1Char('/')
                                 + QLatin1String(StandardFolders::kApplicationIdentifier)
                                 + QStringLiteral(".plist"));
    return defaults;
}

UserDefaults::UserDefaults(QString path) : path_(std::move(path)) {}

void UserDefaults::loadLocked() const
{
    if (loaded_)
        return;
    loaded_ = true;
    values_.clear();
    writeBlocked_ = false;
    changed_ = true;
    if (!QFileInfo::exists(path_))
        return;
    QString error;
    auto root = PropertyList::read(path_, &error);
    if (root && root->typeId() == QMetaType::QVariantMap) {
        values_ = root->toMap();
        changed_ = false;
        return;
    }
    if (root)
        error = QStringLiteral("it holds no dictionary");
    setAsideLocked(error);
}

// An unreadable file may still hold the user's settings: it is kept under another name rather
// than replaced by empty ones. When even that fails, nothing is written over it.
void UserDefaults::setAsideLocked(const QString& why) const
{
    const QString stem = path_ + QStringLiteral(".unreadable-")
                         + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stem;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = stem + QLatin1Char('-') + QString::number(n);
    if (QFile::rename(path_, aside)) {
        qWarning("Settings file %s cannot be read (%s); kept as %s, starting from empty settings",
                 qPrintable(path_), qPrintable(why), qPrintable(aside));
        return;
    }
    writeBlocked_ = true;
    qWarning("Settings file %s cannot be read (%s) nor set aside; it is left as it is and settings "
             "are not saved",
             qPrintable(path_), qPrintable(why));
}

QVariant UserDefaults::object(const QString& key) const
{
    std::lock_guard lock(mutex_);
    loadLocked();
    auto it = values_.constFind(key);
    if (it != values_.constEnd())
        return it.value();
    return registered_.value(key);
}

QString UserDefaults::string(const QString& key) const
{
    const QVariant v = object(key);
    return v.typeId() == QMetaType::QString || v.canConvert<QString>() ? v.toString() : QString();
}

QVariantMap UserDefaults::dictionary(const QString& key) const
{
    const QVariant v = object(key);
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

QVariantList UserDefaults::array(const QString& key) const
{
    const QVariant v = object(key);
    return v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList();
}

qint64 UserDefaults::integer(const QString& key) const { return object(key).toLongLong(); }
double UserDefaults::doubleValue(const QString& key) const { return object(key).toDouble(); }

bool UserDefaults::boolValue(const QString& key) const
{
    const QVariant v = object(key);
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == QLatin1String("yes") || s == QLatin1String("true") || s.toInt() != 0;
    }
    return v.toBool();
}

namespace {

// Equal and of the same types all the way down, so that keeping the old value in place of the
// new one changes neither what is read back nor what is written.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.metaType() != b.metaType())
        return false;
    switch (a.typeId()) {
    case QMetaType::QVariantMap: {
        const QVariantMap x = a.toMap(), y = b.toMap();
        if (x.size() != y.size())
            return false;
        for (auto i = x.cbegin(), j = y.cbegin(); i != x.cend(); ++i, ++j)
            if (i.key() != j.key() || !sameValue(i.value(), j.value()))
                return false;
        return true;
    }
    case QMetaType::QVariantList: {
        const QVariantList x = a.toList(), y = b.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!sameValue(x[i], y[i]))
                return false;
        return true;
    }
    case QMetaType::Double: {
        const double x = a.toDouble(), y = b.toDouble();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case QMetaType::QDateTime: {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x == y && x.timeSpec() == y.timeSpec() && x.offsetFromUtc() == y.offsetFromUtc();
    }
    default: return a == b;
    }
}

// A value as the file gives it back: whole numbers 64-bit, reals double, hashes maps and lists of
// text lists. Stored so, a value set during a run reads as it will after a restart, and compares
// equal to the one a start finds stored, so that an unchanged setting is not written again at
// every start.
QVariant valueAsReadBack(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = valueAsReadBack(it.value());
        return map;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QVariantList list = value.toList();
        for (QVariant& entry : list)
            entry = valueAsReadBack(entry);
        return list;
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return QVariant(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // The file reads a whole number back as signed wherever it fits.
        return value.toULongLong() <= quint64(std::numeric_limits<qint64>::max()) ? QVariant(value.toLongLong())
                                                                                  : QVariant(value.toULongLong());
    case QMetaType::Float:
        return QVariant(value.toDouble());
    default:
        return value;
    }
}

} // namespace

void UserDefaults::setObject(const QString& key, const QVariant& given)
{
    const QVariant value = valueAsReadBack(given);
    // The value already held needs no check and changes nothing to be written.
    {
        std::lock_guard lock(mutex_);
        loadLocked();
        const auto it = values_.constFind(key);
        if (it == values_.constEnd() ? !value.isValid() : sameValue(it.value(), value))
            return;
    }
    // A value the file cannot hold is refused here, so that it never stops the others being saved.
    QString error;
    if (value.isValid() && !PropertyList::toData(value, &error)) {
        qWarning("Setting %s not stored: %s", qPrintable(key), qPrintable(error));
        return;
    }
    std::lock_guard lock(mutex_);
    loadLocked();
    if (!value.isValid())
        values_.remove(key);
    else
        values_.insert(key, value);
    changed_ = true;
}

void UserDefaults::remove(const QString& key) { setObject(key, QVariant()); }

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    std::lock_guard lock(mutex_);
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it)
        registered_.insert(it.key(), it.value());
}

namespace {

// The defaults whose writes this thread's batch holds, and how deep the batches nest.
thread_local UserDefaults* t_batched = nullptr;
thread_local int t_batchDepth = 0;

} // namespace

UserDefaults::SyncBatch::SyncBatch(UserDefaults& defaults) : defaults_(defaults)
{
    if (t_batchDepth == 0)
        t_batched = &defaults;
    if (t_batched == &defaults)
        ++t_batchDepth;
}

UserDefaults::SyncBatch::~SyncBatch()
{
    if (t_batched != &defaults_)
        return;
    if (--t_batchDepth > 0)
        return;
    t_batched = nullptr;
    if (defaults_.batchedWriteDue_.exchange(false))
        defaults_.synchronize();
}

bool UserDefaults::synchronize()
{
    if (t_batched == this) {
        std::lock_guard lock(mutex_);
        loadLocked();
        batchedWriteDue_ = true;
        return !writeBlocked_;
    }
    // One write at a time, each of the values as they are when it begins; the values stay
    // readable and settable meanwhile (the write waits for the disk), and what changes during a
    // write is left to the next one.
    std::lock_guard writing(writeMutex_);
    QVariantMap values;
    {
        std::lock_guard lock(mutex_);
        loadLocked();
        if (writeBlocked_)
            return false;
        // A file removed behind our back is written again.
        if (!changed_ && QFileInfo::exists(path_))
            return true;
        values = values_;
        changed_ = false;
    }
    QString error;
    QStringList warnings;
    const bool written = PropertyList::write(path_, values, &error, &warnings);
    for (const QString& warning : warnings)
        qWarning("Settings file %s: %s", qPrintable(path_), qPrintable(warning));
    if (!written) {
        qWarning("Settings file %s not written: %s", qPrintable(path_), qPrintable(error));
        std::lock_guard lock(mutex_);
        changed_ = true;
    }
    return written;
}

void UserDefaults::reload()
{
    std::lock_guard lock(mutex_);
    loaded_ = false;
    loadLocked();
}

void UserDefaults::removeAll()
{
    std::lock_guard lock(mutex_);
    loaded_ = true;
    values_.clear();
    registered_.clear();
    changed_ = true;
}

} // namespace lumora
