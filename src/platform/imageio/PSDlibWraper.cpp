/*
 * Opens a fresh CPSD_Data for the call and hands the path, size limit and output pointers to its
 * thumbnail or whole-picture method, whose result goes back unchanged.
 */
#include "platform/imageio/PSDlibWraper.h"

#include "platform/gfx/Image.h"
#include "platform/imageio/CPSD_Data.h"

namespace lumora::imageio {

std::unique_ptr<gfx::Image> PSDlibWraper::newImage(const QString& path, bool isThumbnail,
                                                   std::optional<double> maxSize, QSizeF* getRealSize,
                                                   int64_t* getOrientation)
{
    CPSD_Data reader;
    if (isThumbnail)
        return reader.CreateThumbnailImage(path, maxSize, getRealSize, getOrientation);
    return reader.CreateImage(path, maxSize, getRealSize, getOrientation);
}

} // namespace lumora::imageio
