#pragma once

#include <QString>

namespace lumora::bench {

// A JPEG that decodes and encodes like a camera's photo, not like a gradient: soft light over
// the frame, hard-edged shapes in it and a grain of its own in every pixel (seeded, so each
// picture differs from the next). Written once; an existing file is kept.
void writePhotoJpeg(const QString& path, int width, int height, unsigned seed, int quality = 90);

} // namespace lumora::bench
