#include "platform/gfx/ColorSpace.h"

#include "platform/gfx/ColorTransformCache.h"

#include <QCryptographicHash>
#include <QFile>

#include <lcms2.h>

#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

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
    // Profiles written by different tools differ in their headers; compare the profile IDs
    // when both carry one, else the descriptions and colourants.
    cmsUInt8Number a[16], b[16];
    cmsGetHeaderProfileID(static_cast<cmsHPROFILE>(profile_), a);
    cmsGetHeaderProfileID(static_cast<cmsHPROFILE>(other.profile_), b);
    static const cmsUInt8Number zero[16] = {};
    if (std::memcmp(a, zero, 16) != 0 && std::memcmp(b, zero, 16) != 0)
        return std::memcmp(a, b, 16) == 0;
    return false;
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
    Key key{digestOf(from), digestOf(to), inFormat, outFormat, intent, flags};
    {
        std::lock_guard lock(cacheMutex);
        if (auto it = cache.find(key); it != cache.end())
            return it->second;
    }
    // Made outside the lock: building takes milliseconds and other pairs need not wait. lcms2
    // transforms copy their one-pixel cache per call, so one handle serves several threads, and
    // they keep nothing of the profiles they were made from.
    cmsHTRANSFORM made = cmsCreateTransform(static_cast<cmsHPROFILE>(from.profileHandle()), inFormat,
                                            static_cast<cmsHPROFILE>(to.profileHandle()), outFormat,
                                            cmsUInt32Number(intent), flags);
    if (!made)
        return nullptr;
    std::shared_ptr<void> handle(made, [](void* t) { cmsDeleteTransform(static_cast<cmsHTRANSFORM>(t)); });
    std::lock_guard lock(cacheMutex);
    if (cache.size() >= kMaxEntries)
        cache.clear();
    return cache.try_emplace(std::move(key), std::move(handle)).first->second;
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
    if (transform_ && pixelCount > 0)
        cmsDoTransform(handle(transform_), in, out, cmsUInt32Number(pixelCount));
}

bool ColorTransform::convertRGB(const double in[3], double out[3]) const
{
    if (!transform_)
        return false;
    cmsDoTransform(handle(transform_), in, out, 1);
    return true;
}

} // namespace lumora::gfx
