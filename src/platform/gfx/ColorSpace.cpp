#include "platform/gfx/ColorSpace.h"

#include "platform/gfx/ColorTransformCache.h"

#include <QCryptographicHash>
#include <QFile>

#include <lcms2.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lumora::gfx {

namespace {

constexpr qint64 kMaxProfileSize = 64LL * 1024 * 1024;

ColorSpace::Model modelOf(cmsHPROFILE profile)
{
    switch (cmsGetColorSpace(profile)) {
    case cmsSigGrayData: return ColorSpace::Model::Gray;
    case cmsSigRgbData: return ColorSpace::Model::RGB;
    case cmsSigCmykData: return ColorSpace::Model::CMYK;
    default: return ColorSpace::Model::Other;
    }
}

QByteArray saveProfile(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(profile, nullptr, &size) || size == 0)
        return {};
    QByteArray bytes(int(size), Qt::Uninitialized);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
        return {};
    return bytes;
}

cmsUInt32Number lcmsFormat(ColorTransform::Layout layout)
{
    switch (layout) {
    case ColorTransform::Layout::RGB8: return TYPE_RGB_8;
    case ColorTransform::Layout::RGBA8: return TYPE_RGBA_8;
    case ColorTransform::Layout::BGRA8: return TYPE_BGRA_8;
    case ColorTransform::Layout::Gray8: return TYPE_GRAY_8;
    case ColorTransform::Layout::CMYK8: return TYPE_CMYK_8;
    case ColorTransform::Layout::RGBDouble: return TYPE_RGB_DBL;
    }
    return TYPE_RGB_8;
}

uint32_t bigEndian32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) << 24 | uint32_t(u[1]) << 16 | uint32_t(u[2]) << 8 | uint32_t(u[3]);
}

// A digest of what decides how a profile converts colours: the version, class, data and
// connection spaces and illuminant from the header, then every tag but the ones that only name
// or date the profile, in signature order. Creation date, flags, default intent, maker and ID
// are left out, so one profile saved by two tools, or renamed, has one digest.
QByteArray contentDigestOf(const QByteArray& icc)
{
    if (icc.size() < 132)
        return {};
    const char* data = icc.constData();
    const auto size = uint64_t(icc.size());
    const uint32_t count = bigEndian32(data + 128);
    if (count > (size - 132) / 12)
        return {};
    static constexpr uint32_t kNamesOnly[] = {
        0x64657363, // desc
        0x63707274, // cprt
        0x646d6e64, // dmnd
        0x646d6464, // dmdd
        0x76756564, // vued
        0x63616c74, // calt
        0x74617267, // targ
        0x6d657461, // meta
    };
    std::vector<std::pair<uint32_t, QByteArrayView>> tags;
    tags.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const char* entry = data + 132 + 12 * i;
        const uint32_t sig = bigEndian32(entry);
        const uint64_t offset = bigEndian32(entry + 4), length = bigEndian32(entry + 8);
        if (offset > size || length > size - offset)
            return {};
        if (std::find(std::begin(kNamesOnly), std::end(kNamesOnly), sig) == std::end(kNamesOnly))
            tags.emplace_back(sig, QByteArrayView(data + offset, qsizetype(length)));
    }
    std::sort(tags.begin(), tags.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 1; i < tags.size(); ++i)
        if (tags[i].first == tags[i - 1].first)
            return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(data + 8, 2));   // major and minor version
    hash.addData(QByteArrayView(data + 12, 12)); // class, data space, connection space
    hash.addData(QByteArrayView(data + 68, 12)); // illuminant
    for (const auto& [sig, bytes] : tags) {
        const char head[8] = {char(sig >> 24), char(sig >> 16), char(sig >> 8), char(sig),
                              char(bytes.size() >> 24), char(bytes.size() >> 16), char(bytes.size() >> 8),
                              char(bytes.size())};
        hash.addData(QByteArrayView(head, 8));
        hash.addData(bytes);
    }
    return hash.result();
}

std::atomic<uint64_t> applied{0};

cmsHTRANSFORM handle(void* owned) { return static_cast<cmsHTRANSFORM>(static_cast<std::shared_ptr<void>*>(owned)->get()); }

bool hasAlpha(ColorTransform::Layout layout)
{
    return layout == ColorTransform::Layout::RGBA8 || layout == ColorTransform::Layout::BGRA8;
}

} // namespace

ColorSpace::~ColorSpace()
{
    forgetColorSpace(this);
    if (profile_)
        cmsCloseProfile(static_cast<cmsHPROFILE>(profile_));
}

std::shared_ptr<const ColorSpace> ColorSpace::sRGB()
{
    static const std::shared_ptr<const ColorSpace> space = [] {
        std::shared_ptr<ColorSpace> s(new ColorSpace);
        cmsHPROFILE p = cmsCreate_sRGBProfile();
        s->profile_ = p;
        s->model_ = Model::RGB;
        s->icc_ = saveProfile(p);
        s->content_ = contentDigestOf(s->icc_);
        s->isSRGB_ = true;
        return std::shared_ptr<const ColorSpace>(std::move(s));
    }();
    return space;
}

std::shared_ptr<const ColorSpace> ColorSpace::fromICCData(const QByteArray& profile)
{
    if (profile.size() < 128 || profile.size() > kMaxProfileSize)
        return nullptr;
    cmsHPROFILE p = cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
    if (!p)
        return nullptr;
    const Model model = modelOf(p);
    if (model == Model::Other) {
        cmsCloseProfile(p);
        return nullptr;
    }
    std::shared_ptr<ColorSpace> s(new ColorSpace);
    s->profile_ = p;
    s->model_ = model;
    s->icc_ = profile;
    s->content_ = contentDigestOf(profile);
    s->isSRGB_ = s->sameProfileAs(*sRGB());
    return s;
}

std::shared_ptr<const ColorSpace> ColorSpace::fromICCFile(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxProfileSize)
        return nullptr;
    return fromICCData(file.readAll());
}

int ColorSpace::componentCount() const
{
    switch (model_) {
    case Model::Gray: return 1;
    case Model::RGB: return 3;
    case Model::CMYK: return 4;
    case Model::Other: return 0;
    }
    return 0;
}

QString ColorSpace::description() const
{
    wchar_t buffer[256] = {};
    cmsGetProfileInfo(static_cast<cmsHPROFILE>(profile_), cmsInfoDescription, "en", "US", buffer, 255);
    return QString::fromWCharArray(buffer);
}

bool ColorSpace::sameProfileAs(const ColorSpace& other) const
{
    if (this == &other)
        return true;
    if (icc_ == other.icc_)
        return true;
    return !content_.isEmpty() && content_ == other.content_;
}

namespace {

std::mutex cacheMutex;

// Digests of the living spaces' profiles, made once per space on first use. Never destroyed:
// spaces held in statics go after it at exit.
std::unordered_map<const ColorSpace*, QByteArray>& digests()
{
    static auto* table = new std::unordered_map<const ColorSpace*, QByteArray>;
    return *table;
}

QByteArray digestOf(const ColorSpace& space)
{
    {
        std::lock_guard lock(cacheMutex);
        if (auto it = digests().find(&space); it != digests().end())
            return it->second;
    }
    QByteArray digest = QCryptographicHash::hash(space.iccData(), QCryptographicHash::Sha256);
    std::lock_guard lock(cacheMutex);
    return digests().try_emplace(&space, std::move(digest)).first->second;
}

// A transform kept by key: looked up under the lock, made outside it (building takes
// milliseconds and other keys need not wait), the whole cache dropped once it holds `limit`.
template <typename Key, typename Make>
std::shared_ptr<void> cachedTransform(std::map<Key, std::shared_ptr<void>>& cache, size_t limit, const Key& key,
                                      const Make& make)
{
    {
        std::lock_guard lock(cacheMutex);
        if (auto it = cache.find(key); it != cache.end())
            return it->second;
    }
    cmsHTRANSFORM made = make();
    if (!made)
        return nullptr;
    std::shared_ptr<void> handle(made, [](void* t) { cmsDeleteTransform(static_cast<cmsHTRANSFORM>(t)); });
    std::lock_guard lock(cacheMutex);
    if (cache.size() >= limit)
        cache.clear();
    return cache.try_emplace(key, std::move(handle)).first->second;
}

} // namespace

void forgetColorSpace(const ColorSpace* space)
{
    std::lock_guard lock(cacheMutex);
    digests().erase(space);
}

std::shared_ptr<void> sharedLcmsTransform(const ColorSpace& from, uint32_t inFormat, const ColorSpace& to,
                                          uint32_t outFormat, int intent, uint32_t flags)
{
    using Key = std::tuple<QByteArray, QByteArray, uint32_t, uint32_t, int, uint32_t>;
    // A book uses a handful of pairs; the bound only keeps a stream of odd profiles from growing it.
    constexpr size_t kMaxEntries = 64;
    static auto& cache = *new std::map<Key, std::shared_ptr<void>>;
    const Key key{digestOf(from), digestOf(to), inFormat, outFormat, intent, flags};
    // lcms2 transforms copy their one-pixel cache per call, so one handle serves several
    // threads, and they keep nothing of the profiles they were made from.
    return cachedTransform(cache, kMaxEntries, key, [&] {
        return cmsCreateTransform(static_cast<cmsHPROFILE>(from.profileHandle()), inFormat,
                                  static_cast<cmsHPROFILE>(to.profileHandle()), outFormat, cmsUInt32Number(intent),
                                  flags);
    });
}

ColorSpacePtr pixelSpaceFor(const ColorSpacePtr& space)
{
    return space && space->model() == ColorSpace::Model::RGB ? space : ColorSpace::sRGB();
}

bool needsProof(const ColorSpacePtr& space)
{
    return space && (space->model() == ColorSpace::Model::Gray || space->model() == ColorSpace::Model::CMYK);
}

namespace {

// sRGB -> book -> sRGB: the print conversion, then the print as it is shown.
std::shared_ptr<void> sharedProofTransform(const ColorSpace& book)
{
    constexpr size_t kMaxEntries = 16;
    static auto& cache = *new std::map<QByteArray, std::shared_ptr<void>>;
    return cachedTransform(cache, kMaxEntries, digestOf(book), [&book] {
        cmsHPROFILE srgb = static_cast<cmsHPROFILE>(ColorSpace::sRGB()->profileHandle());
        cmsHPROFILE print = static_cast<cmsHPROFILE>(book.profileHandle());
        // Into the book's space as the print conversion goes (perceptual), then out of it as PDF
        // readers show the print (relative colorimetric); black-point compensation both ways.
        cmsHPROFILE chain[4] = {srgb, print, print, srgb};
        cmsBool compensate[4] = {TRUE, TRUE, TRUE, TRUE};
        cmsUInt32Number intents[4] = {INTENT_PERCEPTUAL, INTENT_PERCEPTUAL, INTENT_RELATIVE_COLORIMETRIC,
                                      INTENT_RELATIVE_COLORIMETRIC};
        cmsFloat64Number adaptation[4] = {1, 1, 1, 1};
        // The finer grid keeps the round trip within a level of the exact one on flat colours.
        return cmsCreateExtendedTransform(nullptr, 4, chain, compensate, intents, adaptation, nullptr, 0, TYPE_BGRA_8,
                                          TYPE_BGRA_8, cmsFLAGS_HIGHRESPRECALC);
    });
}

} // namespace

void proofPixels(const ColorSpacePtr& book, uint8_t* bgra, int count)
{
    if (!needsProof(book) || !bgra || count <= 0)
        return;
    const std::shared_ptr<void> transform = sharedProofTransform(*book);
    if (!transform)
        return;
    applied.fetch_add(1, std::memory_order_relaxed);
    const auto t = static_cast<cmsHTRANSFORM>(transform.get());
    // Runs of opaque pixels go through as they are (the alpha bytes are left alone); others are
    // matched on their unpremultiplied values.
    int x = 0;
    while (x < count) {
        int end = x;
        while (end < count && bgra[4 * end + 3] == 255)
            ++end;
        if (end > x) {
            cmsDoTransform(t, bgra + 4 * x, bgra + 4 * x, cmsUInt32Number(end - x));
            x = end;
            continue;
        }
        uint8_t* p = bgra + 4 * x;
        const int a = p[3];
        if (a != 0) {
            uint8_t px[4] = {0, 0, 0, 255};
            for (int c = 0; c < 3; ++c)
                px[c] = uint8_t(std::min(255, (p[c] * 255 + a / 2) / a));
            cmsDoTransform(t, px, px, 1);
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t((px[c] * a + 127) / 255);
        }
        ++x;
    }
}

ColorTransform::ColorTransform(const ColorSpacePtr& from, const ColorSpacePtr& to, Layout inLayout,
                               Layout outLayout)
{
    if (!from || !to)
        return;
    cmsUInt32Number flags = cmsFLAGS_BLACKPOINTCOMPENSATION;
    if (hasAlpha(inLayout) && hasAlpha(outLayout))
        flags |= cmsFLAGS_COPY_ALPHA;
    // The handle is shared with the cache; `transform_` owns one reference to it.
    if (std::shared_ptr<void> shared =
            sharedLcmsTransform(*from, lcmsFormat(inLayout), *to, lcmsFormat(outLayout), INTENT_PERCEPTUAL, flags))
        transform_ = new std::shared_ptr<void>(std::move(shared));
}

ColorTransform::~ColorTransform() { delete static_cast<std::shared_ptr<void>*>(transform_); }

void ColorTransform::apply(const void* in, void* out, int pixelCount) const
{
    if (transform_ && pixelCount > 0) {
        applied.fetch_add(1, std::memory_order_relaxed);
        cmsDoTransform(handle(transform_), in, out, cmsUInt32Number(pixelCount));
    }
}

uint64_t ColorTransform::applyCount() { return applied.load(std::memory_order_relaxed); }

bool ColorTransform::convertRGB(const double in[3], double out[3]) const
{
    if (!transform_)
        return false;
    applied.fetch_add(1, std::memory_order_relaxed);
    cmsDoTransform(handle(transform_), in, out, 1);
    return true;
}

} // namespace lumora::gfx
