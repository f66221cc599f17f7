/*
 * Parses a whole archive on construction and then answers lookups from memory. The constructor
 * checks magic and version, and a Reader walks the remaining bytes once, recursing into nested
 * objects and variant trees and stopping at the first fault. Values are kept under their keys in
 * the type they were stored with; the decode methods fetch them through find() or findNumber() and
 * convert numbers only then. An archive and its nested objects share one ErrorState, so a decode
 * failure in one shows in all, and the first message stays.
 */
#include "platform/KeyedUnarchiver.h"

#include <QDateTime>
#include <QStringDecoder>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace lumora {

QString KeyedUnarchiver::storedText(const QByteArray& utf8)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

using Type = KeyedArchiver::Type;
using Tag = KeyedArchiver::VariantTag;

// Held through a shared pointer so that nested objects keep reporting to the same place when the
// outer unarchiver is moved. An empty message means no error.
struct KeyedUnarchiver::ErrorState {
    QString message;
};

// One parsed entry. `type` tells which of the other members is filled; the rest keep their
// defaults.
struct KeyedUnarchiver::Value {
    Type type = Type::Bool;
    qint64 integer = 0; // Bool, Int32, Int64
    float f32 = 0;
    double f64 = 0;
    QString string;
    QByteArray bytes;
    QVariant variant;
    // The raw pointers given out by decodeObject and decodeObjectArray point at these and live as
    // long as the entry does.
    std::vector<std::unique_ptr<KeyedUnarchiver>> objects; // Object (one) or ObjectArray
};

// Bounds-checked reading of the byte layout documented in KeyedArchiver.h.
class KeyedUnarchiver::Reader {
public:
    // Neither the bytes nor the error string is copied, so both must outlive the Reader.
    Reader(const QByteArray& data, QString* error) : p_(data.constData()), size_(data.size()), error_(error) {}

    bool atEnd() const { return pos_ == size_; }
    qsizetype remaining() const { return size_ - pos_; }

    // Returns false so that a check can end with `return fail(...)`. The first message wins. The
    // offset is the position reached, which lies behind a value already read: a bad bool at byte
    // 10 is reported at offset 11.
    bool fail(const QString& why)
    {
        if (error_->isEmpty())
            *error_ = QStringLiteral("offset %1: %2").arg(pos_).arg(why);
        return false;
    }

    // Checks before it copies, so a failed read changes neither `out` nor the position.
    bool raw(void* out, qsizetype n)
    {
        if (remaining() < n)
            return fail(QStringLiteral("truncated archive"));
        std::memcpy(out, p_ + pos_, size_t(n));
        pos_ += n;
        return true;
    }

    template <typename T>
    bool le(T* out)
    {
        T v{};
        if (!raw(&v, sizeof v))
            return false;
        *out = qFromLittleEndian(v);
        return true;
    }

    // Reads a length and that many bytes. The bytes are copied, so parsed values do not depend on
    // the input buffer afterwards.
    bool blob(QByteArray* out)
    {
        quint32 n = 0;
        if (!le(&n))
            return false;
        if (qsizetype(n) > remaining())
            return fail(QStringLiteral("length %1 beyond the data").arg(n));
        *out = QByteArray(p_ + pos_, qsizetype(n));
        pos_ += n;
        return true;
    }

    bool string(QString* out)
    {
        QByteArray utf8;
        if (!blob(&utf8))
            return false;
        *out = storedText(utf8);
        return true;
    }

    // A count of items of at least minItemSize bytes each must fit in what is left, so a forged
    // count cannot make us reserve or loop beyond the input.
    bool count(quint32* out, qsizetype minItemSize)
    {
        if (!le(out))
            return false;
        // Dividing what is left avoids a product that could overflow. With 12 bytes left and items
        // of at least 5, a count of 2 passes and 3 is refused.
        if (qsizetype(*out) > remaining() / minItemSize)
            return fail(QStringLiteral("count %1 beyond the data").arg(*out));
        return true;
    }

    bool f32(float* out)
    {
        quint32 bits;
        if (!le(&bits))
            return false;
        std::memcpy(out, &bits, sizeof *out);
        return true;
    }

    bool f64(double* out)
    {
        quint64 bits;
        if (!le(&bits))
            return false;
        std::memcpy(out, &bits, sizeof *out);
        return true;
    }

    // Reads one node, children included. `out` is assigned only once the node is complete, so a
    // failure leaves it as it was.
    bool variant(QVariant* out, int depth)
    {
        // The depth grows with each nested body, list and map, so this bounds the recursion, and
        // with it the stack, whatever the input holds.
        if (depth > KeyedArchiver::kMaxDepth)
            return fail(QStringLiteral("nesting too deep"));
        quint8 tag = 0;
        if (!le(&tag))
            return false;
        switch (Tag(tag)) {
        case Tag::Bool: {
            quint8 b = 0;
            if (!le(&b))
                return false;
            if (b > 1)
                return fail(QStringLiteral("bad bool"));
            *out = QVariant(b == 1);
            return true;
        }
        case Tag::Integer: {
            qint64 v = 0;
            if (!le(&v))
                return false;
            *out = QVariant(qlonglong(v));
            return true;
        }
        case Tag::Real: {
            double d = 0;
            if (!f64(&d))
                return false;
            *out = QVariant(d);
            return true;
        }
        case Tag::String: {
            QString s;
            if (!string(&s))
                return false;
            *out = QVariant(s);
            return true;
        }
        case Tag::Data: {
            QByteArray b;
            if (!blob(&b))
                return false;
            *out = QVariant(b);
            return true;
        }
        case Tag::Date: {
            qint64 ms = 0;
            if (!le(&ms))
                return false;
            const QDateTime dt = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
            if (!dt.isValid())
                return fail(QStringLiteral("bad date"));
            *out = QVariant(dt);
            return true;
        }
        case Tag::List: {
            quint32 n = 0;
            // An item takes at least its tag byte, so the reserve below never asks for more items
            // than there are bytes left.
            if (!count(&n, 1))
                return false;
            QVariantList list;
            list.reserve(qsizetype(n));
            for (quint32 i = 0; i < n; ++i) {
                QVariant item;
                if (!variant(&item, depth + 1))
                    return false;
                list.append(std::move(item));
            }
            *out = QVariant(list);
            return true;
        }
        case Tag::Map: {
            quint32 n = 0;
            // The smallest entry is a 4-byte key length and a 1-byte tag.
            if (!count(&n, 5))
                return false;
            QVariantMap map;
            for (quint32 i = 0; i < n; ++i) {
                QString key;
                QVariant item;
                if (!string(&key) || !variant(&item, depth + 1))
                    return false;
                // Keys are compared as decoded text, and the item has been read by then, so the
                // reported offset lies behind it.
                if (map.contains(key))
                    return fail(QStringLiteral("duplicate key \"%1\"").arg(key));
                map.insert(key, std::move(item));
            }
            *out = QVariant(map);
            return true;
        }
        }
        // Each case above returns, so only a tag outside the enum gets here.
        return fail(QStringLiteral("unknown value tag %1").arg(tag));
    }

    // Reads a count and that many entries into `into`. It stops after the last entry without
    // asking for the end of the data, because nested bodies are followed by more. On failure the
    // entries read so far stay in `into`, and the caller has to drop them.
    bool body(KeyedUnarchiver& into, int depth)
    {
        if (depth > KeyedArchiver::kMaxDepth)
            return fail(QStringLiteral("nesting too deep"));
        quint32 n = 0;
        if (!count(&n, 5)) // key length + type
            return false;
        for (quint32 i = 0; i < n; ++i) {
            QString key;
            quint8 type = 0;
            if (!string(&key) || !le(&type))
                return false;
            if (into.values_.count(key))
                return fail(QStringLiteral("duplicate key \"%1\"").arg(key));
            auto value = std::make_unique<Value>();
            value->type = Type(type);
            if (!payload(*value, into, depth))
                return false;
            into.values_.emplace(key, std::move(value));
        }
        return true;
    }

private:
    // Reads a bare body, with no magic or version, into a child of its own. The child is added to
    // the value only when its body was read in full.
    bool nested(Value& value, const KeyedUnarchiver& parent, int depth)
    {
        std::unique_ptr<KeyedUnarchiver> child(new KeyedUnarchiver());
        // Sharing the parent's state lets a decode error in the child show up in the outermost
        // archive.
        child->errors_ = parent.errors_;
        if (!body(*child, depth + 1))
            return false;
        child->valid_ = true;
        value.objects.push_back(std::move(child));
        return true;
    }

    bool payload(Value& value, const KeyedUnarchiver& parent, int depth)
    {
        switch (value.type) {
        case Type::Bool: {
            quint8 b = 0;
            if (!le(&b))
                return false;
            if (b > 1)
                return fail(QStringLiteral("bad bool"));
            value.integer = b;
            return true;
        }
        case Type::Int32: {
            qint32 v = 0;
            if (!le(&v))
                return false;
            value.integer = v;
            return true;
        }
        case Type::Int64:
            return le(&value.integer);
        case Type::Float32:
            return f32(&value.f32);
        case Type::Double:
            return f64(&value.f64);
        case Type::String:
            return string(&value.string);
        case Type::Bytes:
            return blob(&value.bytes);
        case Type::Variant:
            // Passes depth + 1 here, while nested() adds its own 1, so a variant's root and a
            // nested body both lie one level below this body.
            return variant(&value.variant, depth + 1);
        case Type::Object:
            return nested(value, parent, depth);
        case Type::ObjectArray: {
            quint32 n = 0;
            if (!count(&n, 4)) // each body holds at least its entry count
                return false;
            value.objects.reserve(n);
            // Siblings share one depth: an array of 1000 objects uses no more levels than a single
            // object.
            for (quint32 i = 0; i < n; ++i) {
                if (!nested(value, parent, depth))
                    return false;
            }
            return true;
        }
        }
        // Nothing in the format tells the length of an unknown payload, so the entry cannot be
        // skipped and the whole archive fails.
        return fail(QStringLiteral("unknown entry type %1").arg(quint8(value.type)));
    }

    const char* p_;
    qsizetype size_;
    qsizetype pos_ = 0;
    QString* error_;
};

// These are defined here because destroying the map of unique_ptr<Value> needs the complete Value,
// which the header only declares. A moved-from instance has a null errors_, hence the pointer
// tests in the error methods.
KeyedUnarchiver::KeyedUnarchiver() = default;
KeyedUnarchiver::~KeyedUnarchiver() = default;
KeyedUnarchiver::KeyedUnarchiver(KeyedUnarchiver&&) noexcept = default;
KeyedUnarchiver& KeyedUnarchiver::operator=(KeyedUnarchiver&&) noexcept = default;

KeyedUnarchiver::KeyedUnarchiver(const QByteArray& data) : errors_(std::make_shared<ErrorState>())
{
    QString error;
    Reader reader(data, &error);
    char magic[sizeof KeyedArchiver::kMagic] = {};
    quint16 version = 0;
    if (!reader.raw(magic, sizeof magic) || std::memcmp(magic, KeyedArchiver::kMagic, sizeof magic) != 0) {
        // Data shorter than the magic already has the reader's "truncated" message; only a
        // mismatch gets this one.
        if (error.isEmpty())
            error = QStringLiteral("not a keyed archive");
    } else if (!reader.le(&version)) {
        // error set by the reader
    } else if (version != KeyedArchiver::kFormatVersion) {
        error = QStringLiteral("unsupported archive version %1").arg(version);
    } else if (reader.body(*this, 1)) {
        // The body knows its own end, so bytes left over show only here. An archive followed by a
        // single extra byte is invalid.
        if (reader.atEnd())
            valid_ = true;
        else
            reader.fail(QStringLiteral("trailing bytes"));
    }
    if (!valid_) {
        // A body that failed midway, or was followed by extra bytes, leaves entries behind.
        // Dropping them makes every key read as missing.
        values_.clear();
        errors_->message = error;
    }
}

bool KeyedUnarchiver::hasError() const
{
    return !valid_ || (errors_ && !errors_->message.isEmpty());
}

QString KeyedUnarchiver::errorString() const
{
    if (errors_ && !errors_->message.isEmpty())
        return errors_->message;
    return valid_ ? QString() : QStringLiteral("invalid archive");
}

// Const, yet it writes through the shared pointer, so even const decode calls can change what
// hasError() answers. Later errors do not replace the first.
void KeyedUnarchiver::decodeError(const QString& key, const char* why) const
{
    // Both arguments go in with one arg() call, so a key that contains "%2" is not itself
    // substituted.
    if (errors_ && errors_->message.isEmpty())
        errors_->message = QStringLiteral("key \"%1\": %2").arg(key, QLatin1String(why));
}

// Tells a missing key from a stored zero or empty value, which the decode methods answer alike. It
// ignores the type and records no error.
bool KeyedUnarchiver::containsValueForKey(const QString& key) const
{
    return values_.count(key) != 0;
}

// Null has two meanings: a missing key, which is silent, and another type, which is recorded.
// Types must match exactly, so Object and ObjectArray do not stand in for each other.
const KeyedUnarchiver::Value* KeyedUnarchiver::find(const QString& key, Type wanted) const
{
    const auto it = values_.find(key);
    if (it == values_.end())
        return nullptr;
    if (it->second->type != wanted) {
        decodeError(key, "stored value has another type");
        return nullptr;
    }
    return it->second.get();
}

// Accepts any numeric type and converts nothing; the caller must look at `type` before it picks a
// member.
const KeyedUnarchiver::Value* KeyedUnarchiver::findNumber(const QString& key) const
{
    const auto it = values_.find(key);
    if (it == values_.end())
        return nullptr;
    switch (it->second->type) {
    case Type::Bool:
    case Type::Int32:
    case Type::Int64:
    case Type::Float32:
    case Type::Double:
        return it->second.get();
    default:
        decodeError(key, "stored value is not a number");
        return nullptr;
    }
}

namespace {

// The types whose value lies in Value::integer.
bool isIntegerType(Type t) { return t == Type::Bool || t == Type::Int32 || t == Type::Int64; }

double realOf(Type t, float f32, double f64) { return t == Type::Float32 ? double(f32) : f64; }

// Truncates toward zero; false when the real has no value in [lo, hi].
bool realToInteger(double d, double lo, double hi, qint64* out)
{
    // Must come first: a NaN is neither below `lo` nor above `hi`, so it would pass the range test
    // and reach the cast.
    if (!std::isfinite(d))
        return false;
    // Truncating before the range test lets 2147483647.9 read as the int32 2147483647, and -0.5 as
    // 0.
    const double t = std::trunc(d);
    if (t < lo || t > hi)
        return false;
    *out = qint64(t);
    return true;
}

} // namespace

bool KeyedUnarchiver::decodeBool(const QString& key) const
{
    const Value* v = findNumber(key);
    if (!v)
        return false;
    if (isIntegerType(v->type))
        return v->integer != 0;
    // The real is compared untruncated, so 0.5 is true here although decodeInt32 gives 0 for it.
    return realOf(v->type, v->f32, v->f64) != 0.0;
}

qint64 KeyedUnarchiver::decodeInt64(const QString& key) const
{
    const Value* v = findNumber(key);
    if (!v)
        return 0;
    if (isIntegerType(v->type))
        return v->integer;
    // The upper bound is the largest double below 2^63. Doubles there lie 1024 apart, and
    // 9223372036854775807 written as a double would round up to 2^63 itself.
    qint64 out = 0;
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (!realToInteger(realOf(v->type, v->f32, v->f64), -9223372036854775808.0, 9223372036854774784.0, &out)) {
        decodeError(key, "value does not fit a 64-bit integer");
        return 0;
    }
    return out;
}

qint32 KeyedUnarchiver::decodeInt32(const QString& key) const
{
    const Value* v = findNumber(key);
    if (!v)
        return 0;
    qint64 wide = 0;
    if (isIntegerType(v->type)) {
        wide = v->integer;
    } else if (!realToInteger(realOf(v->type, v->f32, v->f64), -2147483648.0, 2147483647.0, &wide)) {
        decodeError(key, "value does not fit a 32-bit integer");
        return 0;
    }
    // Reals were checked above, so only a stored integer can fail here: an int64 of 3000000000
    // gives 0 and an error.
    if (wide < std::numeric_limits<qint32>::min() || wide > std::numeric_limits<qint32>::max()) {
        decodeError(key, "value does not fit a 32-bit integer");
        return 0;
    }
    return qint32(wide);
}

double KeyedUnarchiver::decodeDouble(const QString& key) const
{
    const Value* v = findNumber(key);
    if (!v)
        return 0.0;
    // Integers beyond 2^53 may be rounded without an error: 9007199254740993 reads as
    // 9007199254740992.
    if (isIntegerType(v->type))
        return double(v->integer);
    return realOf(v->type, v->f32, v->f64); // float32 widened exactly
}

float KeyedUnarchiver::decodeFloat(const QString& key) const
{
    const Value* v = findNumber(key);
    if (!v)
        return 0.0f;
    // Returned directly, so a stored float keeps its exact value.
    if (v->type == Type::Float32)
        return v->f32;
    if (isIntegerType(v->type))
        return float(v->integer);
    const double d = v->f64;
    // Only finite values can be too large: 1e39 is refused, while infinity and NaN pass through as
    // such. Lost precision is no error, so 0.1 is simply rounded.
    if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max())) {
        decodeError(key, "value does not fit a float");
        return 0.0f;
    }
    return float(d);
}

QString KeyedUnarchiver::decodeString(const QString& key) const
{
    const Value* v = find(key, Type::String);
    return v ? v->string : QString();
}

QByteArray KeyedUnarchiver::decodeBytes(const QString& key) const
{
    const Value* v = find(key, Type::Bytes);
    return v ? v->bytes : QByteArray();
}

QVariant KeyedUnarchiver::decodeVariant(const QString& key) const
{
    // An invalid QVariant also stands for a missing key or another type; only the latter leaves an
    // error.
    const Value* v = find(key, Type::Variant);
    return v ? v->variant : QVariant();
}

const KeyedUnarchiver* KeyedUnarchiver::decodeObject(const QString& key) const
{
    const Value* v = find(key, Type::Object);
    // A parsed Object entry holds exactly one child. The child lies on the heap, so the pointer
    // survives a move of this unarchiver but not its destruction.
    return v && !v->objects.empty() ? v->objects.front().get() : nullptr;
}

std::vector<const KeyedUnarchiver*> KeyedUnarchiver::decodeObjectArray(const QString& key) const
{
    std::vector<const KeyedUnarchiver*> out;
    // The pointers come in the order the objects were written. An empty stored array and a missing
    // key give the same result.
    if (const Value* v = find(key, Type::ObjectArray)) {
        out.reserve(v->objects.size());
        for (const auto& o : v->objects)
            out.push_back(o.get());
    }
    return out;
}

} // namespace lumora
