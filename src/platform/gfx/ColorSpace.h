#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace lumora::gfx {

// An RGB (or grey/CMYK) colour space made from an ICC profile. Immutable once made, so it can be
// shared between threads through std::shared_ptr.
class ColorSpace {
public:
    enum class Model { Gray, RGB, CMYK, Other };

    ~ColorSpace();
    ColorSpace(const ColorSpace&) = delete;
    ColorSpace& operator=(const ColorSpace&) = delete;

    // The standard sRGB space.
    static std::shared_ptr<const ColorSpace> sRGB();
    // Nothing when the bytes are not a usable ICC profile. No temporary file is involved.
    static std::shared_ptr<const ColorSpace> fromICCData(const QByteArray& profile);
    static std::shared_ptr<const ColorSpace> fromICCFile(const QString& path);

    Model model() const { return model_; }
    int componentCount() const;
    // The profile's bytes (what was read; for sRGB a generated profile).
    const QByteArray& iccData() const { return icc_; }
    QString description() const;
    bool isSRGB() const { return isSRGB_; }
    // True when both profiles convert colours alike: same bytes, or the same header fields that
    // matter and the same tags apart from names, copyright and dates. Profiles written by
    // different tools, or with another description, often carry no profile ID to compare.
    bool sameProfileAs(const ColorSpace& other) const;

    // lcms2 profile handle (cmsHPROFILE); for the platform layer's own use.
    void* profileHandle() const { return profile_; }

private:
    ColorSpace() = default;
    void* profile_ = nullptr;
    QByteArray icc_;
    QByteArray content_; // digest of what converts colours; empty when the tag table is unreadable
    Model model_ = Model::Other;
    bool isSRGB_ = false;
};

using ColorSpacePtr = std::shared_ptr<const ColorSpace>;

// The RGB space the pixels of a bitmap or picture made for `space` hold: the space itself when it
// is RGB, else sRGB. A grey or CMYK book draws in sRGB, the colours as the user picked them, and
// its page picture is converted into the book's space once, for print.
ColorSpacePtr pixelSpaceFor(const ColorSpacePtr& space);

// Whether `space` is one whose prints differ from the pixels drawn for it (grey or CMYK).
bool needsProof(const ColorSpacePtr& space);

// Shows on an sRGB screen what prints through a grey or CMYK `book`: premultiplied BGRA pixels
// in sRGB are taken into the book's space and back, in place. One transform per profile, shared
// by every caller and thread. Nothing happens for an RGB book.
void proofPixels(const ColorSpacePtr& book, uint8_t* bgra, int count);

// Converts colours and pixel rows between two spaces (perceptual intent, black-point
// compensation). An invalid transform (`isValid()` false) leaves values unchanged.
class ColorTransform {
public:
    // Pixel layouts handled: 8-bit RGB triples, 8-bit RGBA/BGRA in memory order with alpha copied,
    // and 8-bit grey or CMYK input into RGB output.
    enum class Layout { RGB8, RGBA8, BGRA8, Gray8, CMYK8, RGBDouble };

    ColorTransform(const ColorSpacePtr& from, const ColorSpacePtr& to, Layout inLayout = Layout::RGB8,
                   Layout outLayout = Layout::RGB8);
    ~ColorTransform();
    ColorTransform(const ColorTransform&) = delete;
    ColorTransform& operator=(const ColorTransform&) = delete;

    bool isValid() const { return transform_ != nullptr; }
    void apply(const void* in, void* out, int pixelCount) const;
    // Doubles 0..1 in, doubles 0..1 out (Layout::RGBDouble on both sides).
    bool convertRGB(const double in[3], double out[3]) const;

    // How many times any transform has converted pixels in this process, so tests can tell
    // that a path converted nothing.
    static uint64_t applyCount();

private:
    void* transform_ = nullptr;
};

} // namespace lumora::gfx
