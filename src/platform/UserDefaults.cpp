#include "platform/UserDefaults.h"

#include "platform/PropertyList.h"
#include "platform/StandardFolders.h"

#include <QFileInfo>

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
    if (!QFileInfo::exists(path_))
        return;
    // An unreadable file starts from empty settings; it is replaced on the next synchronize.
    auto root = PropertyList::read(path_);
    if (root && root->typeId() == QMetaType::QVariantMap)
        values_ = root->toMap();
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

void UserDefaults::setObject(const QString& key, const QVariant& value)
{
    std::lock_guard lock(mutex_);
    loadLocked();
    if (!value.isValid())
        values_.remove(key);
    else
        values_.insert(key, value);
}

void UserDefaults::remove(const QString& key) { setObject(key, QVariant()); }

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    std::lock_guard lock(mutex_);
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it)
        registered_.insert(it.key(), it.value());
}

bool UserDefaults::synchronize()
{
    std::lock_guard lock(mutex_);
    loadLocked();
    return PropertyList::write(path_, values_);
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
}

} // namespace lumora
