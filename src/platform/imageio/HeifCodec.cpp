/*
 * Reads HEIF pictures through a libheif that is looked up at run time. Each public function opens
 * the bytes anew, takes the primary picture's handle and lets a small owner object release
 * everything on return. Properties come from the handle without decoding pixels. Decoding asks for
 * interleaved RGBA, matches each row into the target space and only then premultiplies it into the
 * drawing layer's format.
 */
#include "platform/imageio/Codecs.h"

#include <cairo.h>
#include <dlfcn.h>
#include <libheif/heif.h>

#include <mutex>
#include <vector>

namespace lumora::imageio::detail {

namespace {

// libheif, loaded at the first HEIF picture: linked in, it and the video decoders it brings
// would be loaded and set up at every start of the program. Without it a HEIF file reads as
// one that cannot be decoded.
struct HeifApi {
// One list serves both the pointer members and their lookup by name, so a function added here is
// declared and resolved together.
#define LUMORA_HEIF_FUNCTIONS(X)                                                                  \
    X(heif_context_alloc) X(heif_context_free) X(heif_context_read_from_memory_without_copy)     \
    X(heif_context_get_primary_image_handle) X(heif_image_handle_release)                        \
    X(heif_image_handle_get_color_profile_type) X(heif_image_handle_get_raw_color_profile_size)  \
    X(heif_image_handle_get_raw_color_profile) X(heif_image_handle_get_list_of_metadata_block_IDs) \
    X(heif_image_handle_get_metadata_size) X(heif_image_handle_get_metadata)                     \
    X(heif_image_handle_get_width) X(heif_image_handle_get_height)                               \
    X(heif_image_handle_get_ispe_width) X(heif_image_handle_get_ispe_height)                     \
    X(heif_image_handle_get_luma_bits_per_pixel) X(heif_image_handle_has_alpha_channel)          \
    X(heif_image_handle_get_number_of_thumbnails) X(heif_image_handle_get_list_of_thumbnail_IDs) \
    X(heif_image_handle_get_thumbnail) X(heif_decoding_options_alloc) X(heif_decoding_options_free) \
    X(heif_decode_image) X(heif_image_get_plane_readonly) X(heif_image_get_width)                \
    X(heif_image_get_height) X(heif_image_release)
// The type is taken from the header's own declaration; decltype does not evaluate the name, so no
// link to the library arises.
#define LUMORA_HEIF_POINTER(name) decltype(&::name) name = nullptr;
    LUMORA_HEIF_FUNCTIONS(LUMORA_HEIF_POINTER)
#undef LUMORA_HEIF_POINTER
    bool loaded = false;
};

const HeifApi& heifApi()
{
    static HeifApi api;
    static std::once_flag once;
    // Threads that arrive during the first load wait here, so none sees a half-filled table.
    std::call_once(once, [] {
        // Never closed: decoders may run on several threads until the process ends.
        void* library = ::dlopen(LUMORA_HEIF_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return;
        // A single missing function leaves the whole table marked as not loaded, because callers
        // test that flag and not the separate pointers.
        bool complete = true;
#define LUMORA_HEIF_RESOLVE(name)                                                                \
    api.name = reinterpret_cast<decltype(api.name)>(::dlsym(library, #name));                    \
    complete = complete && api.name != nullptr;
        LUMORA_HEIF_FUNCTIONS(LUMORA_HEIF_RESOLVE)
#undef LUMORA_HEIF_RESOLVE
        api.loaded = complete;
    });
    return api;
}
#undef LUMORA_HEIF_FUNCTIONS

// Owns the context and the primary handle for the length of one call. Failure at any stage shows
// as a null handle, which users must test first. It must not be copied, since both copies would
// release the same pointers.
struct Heif {
    heif_context* ctx = nullptr;
    heif_image_handle* handle = nullptr;
    explicit Heif(ByteView b)
    {
        if (!heifApi().loaded)
            return;
        ctx = heifApi().heif_context_alloc();
        if (!ctx)
            return;
        // The context keeps pointing into the caller's bytes, so they must outlive this object.
        if (heifApi().heif_context_read_from_memory_without_copy(ctx, b.data, b.size, nullptr).code != heif_error_Ok)
            return;
        if (heifApi().heif_context_get_primary_image_handle(ctx, &handle).code != heif_error_Ok)
            handle = nullptr;
    }
    ~Heif()
    {
        // Released in reverse order of creation, the handle before its context.
        if (handle)
            heifApi().heif_image_handle_release(handle);
        if (ctx)
            heifApi().heif_context_free(ctx);
    }
};

// Items larger than the file cannot be read from it; they are refused before any allocation.
QByteArray iccOf(const heif_image_handle* h, size_t fileSize)
{
    // Only the two ICC kinds carry profile bytes. Any other kind gives an empty array, which the
    // decoder then treats as sRGB.
    if (heifApi().heif_image_handle_get_color_profile_type(h) != heif_color_profile_type_prof &&
        heifApi().heif_image_handle_get_color_profile_type(h) != heif_color_profile_type_rICC)
        return {};
    const size_t n = heifApi().heif_image_handle_get_raw_color_profile_size(h);
    // The cap of 64 << 20 bytes also keeps the size within int for the array below.
    if (n == 0 || n > (64u << 20) || n > fileSize)
        return {};
    QByteArray out(int(n), '\0');
    if (heifApi().heif_image_handle_get_raw_color_profile(h, out.data()).code != heif_error_Ok)
        return {};
    return out;
}

QByteArray exifOf(const heif_image_handle* h, size_t fileSize)
{
    heif_item_id id = 0;
    // Room for one ID is passed, so only the first Exif item is used.
    if (heifApi().heif_image_handle_get_list_of_metadata_block_IDs(h, "Exif", &id, 1) < 1)
        return {};
    const size_t n = heifApi().heif_image_handle_get_metadata_size(h, id);
    // At least the four offset bytes must be there; this also keeps n - 4 below from wrapping
    // around.
    if (n < 4 || n > (64u << 20) || n > fileSize)
        return {};
    QByteArray raw(int(n), '\0');
    if (heifApi().heif_image_handle_get_metadata(h, id, raw.data()).code != heif_error_Ok)
        return {};
    // The block starts with a 32-bit big-endian offset to the TIFF header.
    const auto* u = reinterpret_cast<const uint8_t*>(raw.constData());
    const uint32_t offset = (uint32_t(u[0]) << 24) | (uint32_t(u[1]) << 16) | (uint32_t(u[2]) << 8) | u[3];
    if (offset > n - 4)
        return {};
    // The offset counts from the end of its own four bytes: a value of 6 makes the TIFF header
    // start at byte 10. An offset of exactly n - 4 gives an empty block.
    return raw.mid(int(4 + offset));
}

// Decodes one handle, primary or thumbnail, into premultiplied ARGB32. The handle stays the
// caller's to release; null means refused, undecodable or out of bounds.
std::unique_ptr<gfx::Image> decodeHandle(heif_image_handle* handle, const gfx::ColorSpacePtr& target, size_t fileSize)
{
    // The declared size is tested first, so an oversized picture is refused before any decoding
    // work.
    if (!pixelCountAllowed(heifApi().heif_image_handle_get_width(handle), heifApi().heif_image_handle_get_height(handle)))
        return nullptr;
    heif_decoding_options* options = heifApi().heif_decoding_options_alloc();
    // Stored orientation: callers turn HEIF pictures upright themselves.
    options->ignore_transformations = 1;
    heif_image* img = nullptr;
    const heif_error err =
        heifApi().heif_decode_image(handle, &img, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options);
    heifApi().heif_decoding_options_free(options);
    if (err.code != heif_error_Ok || !img)
        return nullptr;
    int stride = 0;
    const uint8_t* data = heifApi().heif_image_get_plane_readonly(img, heif_channel_interleaved, &stride);
    const int w = heifApi().heif_image_get_width(img, heif_channel_interleaved);
    const int h = heifApi().heif_image_get_height(img, heif_channel_interleaved);
    const gfx::ColorSpacePtr to = target ? target : gfx::ColorSpace::sRGB();
    // The decoded size is checked again: the declared one need not match the coded stream.
    auto image = data && pixelCountAllowed(w, h) ? gfx::Image::createUninitialized(w, h, gfx::Image::Format::ARGB32, to)
                                                 : nullptr;
    if (image) {
        // The profile is read from the handle being decoded, so a thumbnail uses its own. For RGB
        // there is always an sRGB fallback.
        const gfx::ColorSpacePtr from = profileOrSRGB(iccOf(handle, fileSize), gfx::ColorSpace::Model::RGB);
        std::unique_ptr<gfx::ColorTransform> tr;
        if (!from->sameProfileAs(*to)) {
            tr = std::make_unique<gfx::ColorTransform>(from, to, gfx::ColorTransform::Layout::RGBA8,
                                                       gfx::ColorTransform::Layout::RGBA8);
            // An unusable transform is dropped and the colours go through unmatched.
            if (!tr->isValid())
                tr.reset();
        }
        std::vector<uint8_t> line(size_t(w) * 4);
        for (int y = 0; y < h; ++y) {
            // Rows are stride bytes apart, which may exceed w * 4 because of padding, so only the
            // pixel bytes are copied. The copy also gives the transform a writable row, the plane
            // being read-only.
            std::copy(data + size_t(y) * stride, data + size_t(y) * stride + size_t(w) * 4, line.begin());
            // Matching must come before premultiplying: the profile describes the full colours,
            // not those already scaled by alpha.
            if (tr)
                tr->apply(line.data(), line.data(), w);
            auto* out = reinterpret_cast<uint32_t*>(image->row(y));
            for (int x = 0; x < w; ++x) {
                const uint32_t a = line[4 * x + 3];
                // Scales by alpha with rounding: v = 200 at a = 128 gives (25600 + 127) / 255 =
                // 100. At a = 255 the value is unchanged.
                auto pm = [a](uint32_t v) { return (v * a + 127) / 255; };
                out[x] = (a << 24) | (pm(line[4 * x]) << 16) | (pm(line[4 * x + 1]) << 8) | pm(line[4 * x + 2]);
            }
        }
        // The pixels were written behind cairo's back, so it must be told before it draws from the
        // surface.
        cairo_surface_mark_dirty(image->surface());
    }
    // Reached whether or not an image was made, so the decoded picture is released on both paths.
    heifApi().heif_image_release(img);
    return image;
}

} // namespace

QByteArray heifExifBlock(ByteView bytes)
{
    Heif h(bytes);
    return h.handle ? exifOf(h.handle, bytes.size) : QByteArray();
}

std::optional<ImageProperties> heifProperties(ByteView bytes)
{
    Heif h(bytes);
    if (!h.handle)
        return std::nullopt;
    ImageProperties p;
    p.type = FileType::HEIC;
    // The ispe size is the stored one, before any rotation or crop, and so matches what the
    // decoder delivers with transformations ignored.
    p.width = heifApi().heif_image_handle_get_ispe_width(h.handle);
    p.height = heifApi().heif_image_handle_get_ispe_height(h.handle);
    p.colorModel = QStringLiteral("RGB");
    p.depth = heifApi().heif_image_handle_get_luma_bits_per_pixel(h.handle);
    p.hasAlpha = heifApi().heif_image_handle_has_alpha_channel(h.handle);
    p.iccProfile = iccOf(h.handle, bytes.size);
    const QByteArray exif = exifOf(h.handle, bytes.size);
    // The block's tags are added to the same properties; a file without Exif keeps their defaults.
    if (!exif.isEmpty())
        readExifBlock({reinterpret_cast<const uint8_t*>(exif.constData()), size_t(exif.size())}, p);
    return p;
}

std::unique_ptr<gfx::Image> heifDecode(ByteView bytes, const gfx::ColorSpacePtr& target, bool thumbnail)
{
    Heif h(bytes);
    if (!h.handle)
        return nullptr;
    if (thumbnail && heifApi().heif_image_handle_get_number_of_thumbnails(h.handle) > 0) {
        heif_item_id id = 0;
        heif_image_handle* thumb = nullptr;
        if (heifApi().heif_image_handle_get_list_of_thumbnail_IDs(h.handle, &id, 1) == 1 &&
            heifApi().heif_image_handle_get_thumbnail(h.handle, id, &thumb).code == heif_error_Ok && thumb) {
            auto image = decodeHandle(thumb, target, bytes.size);
            heifApi().heif_image_handle_release(thumb);
            // A thumbnail that fails to decode is no error; the full picture is decoded instead.
            if (image)
                return image;
        }
    }
    return decodeHandle(h.handle, target, bytes.size);
}

} // namespace lumora::imageio::detail
