#pragma once

#include "platform/KeyedArchiver.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <vector>

namespace lumora {

// Reads an archive written by KeyedArchiver. The whole input is checked when constructed:
// truncated data, garbage, lengths or counts beyond the data, duplicate keys, unknown types,
// nesting deeper than KeyedArchiver::kMaxDepth or trailing bytes make the archive invalid
// (isValid() false, errorString() says why); an invalid archive answers every key as missing.
//
// Decoding follows keyed-coder rules:
// - a missing key gives the zero value (false, 0, 0.0, empty, invalid QVariant, nullptr)
//   and is not an error;
// - numbers convert between the numeric entry types: int32 <-> int64 <-> bool (non-zero is true),
//   float32 read as double is widened exactly, double read as float is narrowed; a real read as
//   an integer is truncated toward zero;
// - a value that does not fit the asked type (an int64 beyond int32, a double beyond float, a NaN
//   or out-of-range real read as an integer) and an entry of an unrelated type (a string asked for
//   as a number, ...) give the zero value and record a decode error (hasError()).
// Not for concurrent use of one instance from several threads.
class KeyedUnarchiver {
public:
    explicit KeyedUnarchiver(const QByteArray& data);
    ~KeyedUnarchiver();
    KeyedUnarchiver(KeyedUnarchiver&&) noexcept;
    KeyedUnarchiver& operator=(KeyedUnarchiver&&) noexcept;
    KeyedUnarchiver(const KeyedUnarchiver&) = delete;
    KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

    // The bytes were a well-formed archive.
    bool isValid() const { return valid_; }
    // Invalid archive, or a decode error here or in any nested object since construction.
    bool hasError() const;
    QString errorString() const;

    bool containsValueForKey(const QString& key) const;

    // A stored text (UTF-8) as written: a leading U+FEFF is a character of the text, never a
    // byte-order mark to drop.
    static QString storedText(const QByteArray& utf8);

    bool decodeBool(const QString& key) const;
    qint32 decodeInt32(const QString& key) const;
    qint64 decodeInt64(const QString& key) const;
    float decodeFloat(const QString& key) const;
    double decodeDouble(const QString& key) const;
    QString decodeString(const QString& key) const;
    QByteArray decodeBytes(const QString& key) const;
    QVariant decodeVariant(const QString& key) const;
    // Nested objects belong to this unarchiver; nullptr when missing or not an object.
    const KeyedUnarchiver* decodeObject(const QString& key) const;
    // Empty when missing or not an object array.
    std::vector<const KeyedUnarchiver*> decodeObjectArray(const QString& key) const;

private:
    struct ErrorState;
    struct Value;
    class Reader;
    KeyedUnarchiver();

    const Value* find(const QString& key, KeyedArchiver::Type wanted) const;
    const Value* findNumber(const QString& key) const;
    void decodeError(const QString& key, const char* why) const;

    bool valid_ = false;
    std::shared_ptr<ErrorState> errors_;
    std::map<QString, std::unique_ptr<Value>> values_;
};

} // namespace lumora
