/*
 * Sets the baseline for codec timings by calling the JPEG library directly. A caller picks a scale
 * with floorScaleEighths and passes it to floorDecodeFile, while floorEncode turns finished rows
 * back into a JPEG. Both codec calls install the same error handler, which jumps back into them,
 * so a library error becomes a false or empty result.
 */
#include "BenchCodecFloor.h"

#include <QFile>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <sched.h>

namespace lumora::bench {

namespace {

struct FloorJpegError {
    // Has to stay the first member: floorJpegExit casts the library's pointer to it back to the
    // whole struct.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void floorJpegExit(j_common_ptr cinfo)
{
    // The library's own handler ends the process, and this hook must not return to its caller,
    // hence the jump.
    longjmp(reinterpret_cast<FloorJpegError*>(cinfo->err)->jump, 1);
}

} // namespace

int allowedCpuCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // A failed query counts as one CPU, so callers can use the result as a thread count.
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}

int floorScaleEighths(int longer, int needed)
{
    // Rounds up as the library does for scaled sizes. For 6000 and 4134, 5/8 gives 3750, too few,
    // and 6/8 gives 4500, so the answer is 6. A need above the full size still ends at 8.
    for (int eighths = 1; eighths < 8; ++eighths)
        if ((int64_t(longer) * eighths + 7) / 8 >= needed)
            return eighths;
    return 8;
}

bool floorDecodeFile(const QString& path, int eighths, FloorPicture& out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    jpeg_decompress_struct cinfo{};
    FloorJpegError err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = floorJpegExit;
    // Set before the decompressor is created, since creation can fail too; the zeroed struct makes
    // destroying it then harmless. After a later failure, out may already hold the new size and
    // some of the rows.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Reading the header fills in default output settings, so these come after it and before the
    // start, which fixes the output size.
    cinfo.out_color_space = JCS_EXT_BGRA;
    cinfo.scale_num = unsigned(eighths);
    cinfo.scale_denom = 8;
    jpeg_start_decompress(&cinfo);
    out.width = int(cinfo.output_width);
    out.height = int(cinfo.output_height);
    out.bgra.resize(size_t(out.width) * size_t(out.height) * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[16];
        const int y = int(cinfo.output_scanline);
        const int n = std::min(16, out.height - y);
        for (int i = 0; i < n; ++i)
            rows[i] = out.bgra.data() + size_t(y + i) * size_t(out.width) * 4;
        // The library may deliver fewer rows than asked for, so each round takes its position from
        // output_scanline.
        jpeg_read_scanlines(&cinfo, rows, JDIMENSION(n));
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

QByteArray floorEncode(const uint8_t* rows, int width, int height, int stride, int quality)
{
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct cinfo{};
    FloorJpegError err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = floorJpegExit;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&cinfo);
    // With a null buffer the library allocates and grows one itself; it belongs to this function,
    // which frees it on both paths.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    // The defaults depend on the input colour space set above and include a quality, so the chosen
    // quality has to follow.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row[16];
        const int y = int(cinfo.next_scanline);
        const int n = std::min(16, height - y);
        for (int i = 0; i < n; ++i)
            row[i] = const_cast<JSAMPROW>(rows + size_t(y + i) * size_t(stride));
        jpeg_write_scanlines(&cinfo, row, JDIMENSION(n));
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray out(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return out;
}

} // namespace lumora::bench
