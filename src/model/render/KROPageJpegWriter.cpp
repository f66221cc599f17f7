/*
 * Encodes a page bitmap as JPEG with its resolution in both the Exif tags and the JFIF header,
 * writes it to a file, and works out export scales from the system settings. Both write methods go
 * through encode, which patches the density into the finished bytes. They differ in what a failure
 * leaves behind: write replaces the target atomically, while writeRunFile truncates it first. For
 * exports, exportSectionName gives the name to look up with systemSettingSection, and exportFactor
 * turns such a section into a scale.
 */
#include "model/render/KROPageJpegWriter.h"

#include "foundation/AppServices.h"
#include "foundation/utils/KROUtils.h"
#include "platform/AtomicFile.h"
#include "platform/UserDefaults.h"
#include "platform/gfx/Image.h"
#include "platform/imageio/ImageDestination.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

constexpr float kMinExportFactor = 0.01f;
constexpr double kMaxExportFactor = 10;

// Start of image and a JFIF 1.1 APP0 segment of length 16.
const char kJfifHeader[13] = {'\xFF', '\xD8', '\xFF', '\xE0', '\x00', '\x10', 'J', 'F', 'I', 'F', '\x00', '\x01', '\x01'};

// Reads one setting such as a number followed by a unit, and fails when the key is missing or the
// text does not parse. The unit is trimmed so that exportFactor can compare it directly.
bool exportValue(const QVariantMap& section, const char* key, double* value, QString* unit)
{
    const QVariant entry = section.value(QLatin1String(key));
    if (!entry.isValid())
        return false;
    if (!KROUtils::getValueAndUnit(value, unit, entry.toString().trimmed(), false, true, false))
        return false;
    *unit = unit->trimmed();
    return true;
}

} // namespace

QByteArray KROPageJpegWriter::encode(const gfx::Image& bitmap, double dpi, const QString& colorSpaceName)
{
    // Truncated, not rounded, as in patchJfifDensity, so the Exif tags and the JFIF density agree:
    // 350.9 gives 350 in both.
    const int wholeDpi = int(dpi);
    imageio::ImageDestination::Options options;
    options.quality = double(kQuality);
    // The density is the page's; the patch below keeps that true whatever the encoder wrote.
    options.dpi = wholeDpi > 0 ? wholeDpi : 0;
    const QString resolution = QStringLiteral("%1/1").arg(std::max(wholeDpi, 0));
    // Exif resolutions are fractions, hence "350/1", and resolution unit 2 means inches.
    options.exif = {{QStringLiteral("Exif.Image.XResolution"), resolution},
                    {QStringLiteral("Exif.Image.YResolution"), resolution},
                    {QStringLiteral("Exif.Image.ResolutionUnit"), QStringLiteral("2")},
                    {QStringLiteral("Exif.Image.Software"), QStringLiteral("LumoraEditor")},
                    {QStringLiteral("Exif.Photo.ColorSpace"),
                     colorSpaceName.compare(QLatin1String("srgb"), Qt::CaseInsensitive) == 0 ? QStringLiteral("1")
                                                                                            : QStringLiteral("65535")}};
    QByteArray jpeg = imageio::ImageDestination::encodeJPEG(bitmap, options);
    if (!jpeg.isEmpty())
        patchJfifDensity(jpeg, dpi);
    return jpeg;
}

bool KROPageJpegWriter::patchJfifDensity(QByteArray& jpeg, double dpi)
{
    // The last byte written is at index 17, so 18 bytes are needed. The header contains zero
    // bytes, so its size is passed explicitly; a plain C string would end at the first of them.
    if (jpeg.size() < 18 || !jpeg.startsWith(QByteArray(kJfifHeader, sizeof kJfifHeader)))
        return false;
    // Each axis has 16 bits: 800 is 0x0320 and is stored as 03 20, and anything above 65535 is
    // held at that.
    const int density = std::clamp(int(dpi), 0, 0xFFFF);
    jpeg[13] = 1;
    jpeg[14] = char(density >> 8);
    jpeg[15] = char(density & 0xFF);
    jpeg[16] = char(density >> 8);
    jpeg[17] = char(density & 0xFF);
    return true;
}

bool KROPageJpegWriter::write(const gfx::Image& bitmap, const QString& path, double dpi,
                              const QString& colorSpaceName)
{
    const QByteArray jpeg = encode(bitmap, dpi, colorSpaceName);
    return !jpeg.isEmpty() && AtomicFile::write(path, jpeg);
}

bool KROPageJpegWriter::writeRunFile(const gfx::Image& bitmap, const QString& path, double dpi,
                                     const QString& colorSpaceName)
{
    const QByteArray jpeg = encode(bitmap, dpi, colorSpaceName);
    if (jpeg.isEmpty())
        return false;
    QFile file(path);
    // A short write fails the comparison, and flush brings out errors still held back by
    // buffering. A failure here can leave a partial file.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(jpeg) == jpeg.size() && file.flush();
}

double KROPageJpegWriter::exportFactor(const QVariantMap& section, gfx::Size base)
{
    double width = 0, height = 0;
    QString widthUnit, heightUnit;
    if (!exportValue(section, "WIDTH", &width, &widthUnit) || !exportValue(section, "HEIGHT", &height, &heightUnit))
        return 1;
    double factor = 1;
    if (widthUnit.compare(QLatin1String("pixel"), Qt::CaseInsensitive) == 0 &&
        heightUnit.compare(QLatin1String("pixel"), Qt::CaseInsensitive) == 0) {
        // Written as negated comparisons so that a NaN size is refused along with zero and
        // negative ones, before the division.
        if (!(base.width > 0) || !(base.height > 0))
            return 1;
        // The smaller ratio keeps the whole picture inside: 1600 by 900 into 800 by 600 gives
        // min(0.5, 0.67), so 0.5.
        factor = std::min(width / base.width, height / base.height);
    } else if (widthUnit == QLatin1String("%") && heightUnit == QLatin1String("%")) {
        factor = std::min(width, height) / 100;
    } else {
        return 1;
    }
    return std::clamp(factor, double(kMinExportFactor), kMaxExportFactor);
}

QString KROPageJpegWriter::exportSectionName()
{
    const QString id =
        UserDefaults::standard().dictionary(QStringLiteral("language")).value(QStringLiteral("id")).toString();
    return QStringLiteral("JPEG_") + id.toUpper();
}

QVariantMap KROPageJpegWriter::systemSettingSection(const QString& name)
{
    const AppServices* services = AppServices::instance();
    return services ? services->systemSettingKRODic().value(name).toMap() : QVariantMap();
}

} // namespace lumora
