/*
 * Paints a synthetic photo in three passes over one image: smooth waves, then shapes, then grain.
 * All of them draw from a single seeded number generator, so adding or moving a draw changes
 * everything after it.
 */
#include "BenchPhotos.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lumora::bench {

void writePhotoJpeg(const QString& path, int width, int height, unsigned seed, int quality)
{
    if (QFile::exists(path))
        return;
    // Xorshift never leaves zero, so the added constant gives seed 0 a working start.
    uint32_t state = seed * 2654435761u + 0x9e3779b9u;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    QImage image(width, height, QImage::Format_RGB32);
    // Soft light: slow waves of colour across the frame, as a sky or a wall.
    const double fx = 2 * M_PI / width, fy = 2 * M_PI / height;
    const double phase = double(next() % 628) / 100;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double a = std::sin(x * fx * 1.3 + phase), b = std::cos(y * fy * 0.9 - phase);
            // The waves keep red within 50 to 190, green within 50 to 170 and blue within 50 to
            // 150, so no channel overflows.
            row[x] = qRgb(int(120 + 70 * a), int(110 + 60 * b), int(100 + 50 * a * b));
        }
    }
    // Edges: shapes of every size with hard borders, the detail an encoder has to keep.
    {
        // The painter's scope closes before the grain pass writes to the pixels directly.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 400; ++i) {
            // Both sides of the picture must be at least 6, or the modulus is zero. At 6000 pixels
            // wide, shapes are 8 to 1007 wide.
            const int w = int(next() % uint32_t(width / 6)) + 8, h = int(next() % uint32_t(height / 6)) + 8;
            const QRect r(int(next() % uint32_t(width)) - w / 2, int(next() % uint32_t(height)) - h / 2, w, h);
            const QColor colour(int(next() % 256), int(next() % 256), int(next() % 256), 160 + int(next() % 96));
            painter.setPen(QPen(colour.darker(150), 1 + int(next() % 4)));
            painter.setBrush(colour);
            if (i % 2)
                painter.drawEllipse(r);
            else
                painter.drawRect(r);
        }
    }
    // Grain, every pixel its own.
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int noise = int(next() % 25) - 12;
            const uint32_t p = row[x];
            // One noise value from -12 to 12 serves all three channels, so grain shifts brightness
            // rather than hue. Clamping stops 250 + 12 from spilling into the next channel.
            const auto channel = [&](int shift) {
                return uint32_t(std::clamp(int((p >> shift) & 0xff) + noise, 0, 255)) << shift;
            };
            row[x] = 0xff000000u | channel(16) | channel(8) | channel(0);
        }
    }
    image.save(path, "JPEG", quality);
}

} // namespace lumora::bench
