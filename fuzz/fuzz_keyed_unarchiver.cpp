// Feeds arbitrary bytes to KeyedUnarchiver and walks whatever it accepted.
#include "platform/KeyedUnarchiver.h"

#include <cstddef>
#include <cstdint>

namespace {

// Asks for each key as every type, so decodes also meet entries of another type, then descends
// into the objects found. The depth limit bounds the recursion, since the input decides how deep
// objects nest.
void walk(const lumora::KeyedUnarchiver& u, int depth)
{
    if (depth > 200)
        return;
    for (const char* key : {"a", "k", "_Rect", "tree", "o"}) {
        const QString k = QString::fromLatin1(key);
        (void)u.containsValueForKey(k);
        (void)u.decodeBool(k);
        (void)u.decodeInt32(k);
        (void)u.decodeInt64(k);
        (void)u.decodeFloat(k);
        (void)u.decodeDouble(k);
        (void)u.decodeString(k);
        (void)u.decodeBytes(k);
        (void)u.decodeVariant(k);
        if (const lumora::KeyedUnarchiver* child = u.decodeObject(k))
            walk(*child, depth + 1);
        for (const lumora::KeyedUnarchiver* item : u.decodeObjectArray(k))
            walk(*item, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // No validity test comes before the walk, so the decodes also run on an unarchiver that
    // rejected its bytes.
    const lumora::KeyedUnarchiver u(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    walk(u, 0);
    (void)u.hasError();
    return 0;
}
