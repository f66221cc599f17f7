/*
 * Holds what a grid knows of one file and hands out its pictures. setImageFilePath fills path,
 * attributes, image properties and icon name together, and the size, orientation and date getters
 * then work from those stored values without opening the file again. The small thumbnail is read
 * in a separate step and stored under imageLock_, which guards just that picture and the scaled
 * one derived from it. Storing a thumbnail drops the scaled picture, and displayImage makes it
 * again when next asked. A copy carries the thumbnail along, while an archive leaves it out.
 */
#include "foundation/thumbnails/BaseThumbnailItem.h"

#include "foundation/thumbnails/ThumbnailImageSource.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/Strings.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QTimeZone>

#include <utility>

namespace lumora {

namespace {

QString propertyKey(const char* key) { return QLatin1String(key); }

// Correction that orientation o applies to show the stored pixels upright.
int orientationCorrection(int orientation)
{
    // Values without a case, such as 1 or the 0 of an unknown orientation, need no turn.
    switch (orientation) {
    case 3:
        return 180;
    case 5:
    case 8:
        return 270;
    case 6:
    case 7:
        return 90;
    default:
        return 0;
    }
}

} // namespace

BaseThumbnailItem::BaseThumbnailItem() = default;
BaseThumbnailItem::~BaseThumbnailItem() = default;

void BaseThumbnailItem::setImageFilePath(const QString& path)
{
    // Starts from an empty map, so a missing file does not keep the size and date of the one set
    // before. An empty path clears the properties and icon name as well.
    QVariantMap attributes;
    const QFileInfo info(path);
    if (!path.isEmpty() && info.exists()) {
        attributes.insert(kFileSize, qint64(info.size()));
        attributes.insert(kFileModificationDate, info.lastModified());
    }
    _fileAttribute = attributes;
    _imageProperties = path.isEmpty() ? QVariantMap() : ThumbnailImageSource::readImageProperties(path);
    _filePath = path;
    _iconName = path.isEmpty() ? QString() : QMimeDatabase().mimeTypeForFile(info).iconName();
}

QString BaseThumbnailItem::fileName() const { return QFileInfo(_filePath).fileName(); }

QString BaseThumbnailItem::fileExtension() const
{
    // The part after the last dot of the last component, as the platform's path extension.
    const QString name = fileName();
    // A dot at position 0 marks a hidden file, not an extension: ".profile" gives an empty string,
    // "a.tar.gz" gives "gz".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : name.mid(dot + 1);
}

QIcon BaseThumbnailItem::icon() const
{
    if (_iconName.isEmpty())
        return {};
    // The inner lookup is the fallback for a theme that has no icon of the stored name.
    return QIcon::fromTheme(_iconName, QIcon::fromTheme(QStringLiteral("text-x-generic")));
}

QIcon BaseThumbnailItem::iconOfSize(const QSize& size)
{
    // The size is only remembered for iconSize(); the icon returned is the same one icon() gives.
    _iconSize = size;
    return icon();
}

void BaseThumbnailItem::setRotate(qint64 degrees)
{
    // The remainder keeps the sign of the dividend, hence the second step: -90 stays -90 and
    // becomes 270, while 450 is already 90.
    degrees %= 360;
    if (degrees < 0)
        degrees += 360;
    _rotate = degrees;
}

double BaseThumbnailItem::rotateWithOrientation() const
{
    // The correction is taken off only while the orientation is not applied: with rotation 0 and
    // orientation 6 that is 0 - 90, brought round to 270. With the orientation applied the user's
    // rotation stands alone.
    double r = double(_rotate);
    if (!_isUseOrientation)
        r -= orientationCorrection(imageOrientation());
    // Loops rather than a single step, because initWithCoder stores the archived rotation without
    // passing it through setRotate.
    while (r < 0)
        r += 360;
    while (r >= 360)
        r -= 360;
    return r;
}

QImage BaseThumbnailItem::smallThumbCGImage() const
{
    // The returned QImage shares its pixels by reference count; the lock covers the moment in
    // which that share is taken.
    std::lock_guard lock(imageLock_);
    return _smallThumbCGImage;
}

void BaseThumbnailItem::setSmallThumbCGImage(const QImage& image)
{
    QImage previous;
    QImage shown;
    {
        std::lock_guard lock(imageLock_);
        previous = std::exchange(_smallThumbCGImage, image);
        // The scaled picture goes with its source. Its null size can then never equal a non-empty
        // deviceSize, so displayImage misses its cache.
        shown = std::exchange(displayImage_, QImage());
    }
    // The old pictures are freed outside the lock.
}

QImage BaseThumbnailItem::displayImage(const QSize& deviceSize, qreal ratio) const
{
    QImage source;
    {
        std::lock_guard lock(imageLock_);
        if (_smallThumbCGImage.isNull() || deviceSize.isEmpty())
            return {};
        // The kept picture serves only if thumbnail, pixel size and ratio all match; the cache key
        // tells one thumbnail's content from another's without comparing pixels.
        if (displaySource_ == _smallThumbCGImage.cacheKey() && displayImage_.size() == deviceSize &&
            displayImage_.devicePixelRatio() == ratio)
            return displayImage_;
        source = _smallThumbCGImage;
    }
    // Scaling runs without the lock, on a shared handle to the source, so a worker storing a
    // thumbnail does not wait for it. The aspect ratio is ignored to hit deviceSize exactly, which
    // the size test above relies on at the next call.
    QImage shown = source.size() == deviceSize
                       ? source.copy()
                       : source.scaled(deviceSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    shown.setDevicePixelRatio(ratio);
    std::lock_guard lock(imageLock_);
    // A thumbnail stored meanwhile makes its own.
    if (_smallThumbCGImage.cacheKey() == source.cacheKey()) {
        displayImage_ = shown;
        displaySource_ = source.cacheKey();
    }
    return shown;
}

void BaseThumbnailItem::makeSmallThumbnail(bool force)
{
    // An existing thumbnail is kept whatever ratio it was made for; one made here has ratio 1, the
    // default of newSmallThumbnailImage.
    if ((!force && !smallThumbCGImage().isNull()) || _filePath.isEmpty())
        return;
    setSmallThumbCGImage(newSmallThumbnailImage());
}

QImage BaseThumbnailItem::newSmallThumbnailImage(qreal ratio) const
{
    if (_filePath.isEmpty())
        return {};
    // Works without imageLock_, so reading the file holds up nobody who asks for the current
    // thumbnail.
    return ThumbnailImageSource::newSmallThumbnailAt(_filePath, _isUseOrientation, _readImageSizeVal, ratio,
                                                     _colorSpaceRef);
}

bool BaseThumbnailItem::hasSmallThumbnailAt(qreal ratio) const
{
    std::lock_guard lock(imageLock_);
    // The ratios are compared exactly: a thumbnail marked 1 does not count for a screen at 1.25.
    return !_smallThumbCGImage.isNull() && _smallThumbCGImage.devicePixelRatio() == ratio;
}

void BaseThumbnailItem::copyInto(BaseThumbnailItem& target) const
{
    // The pixels are copied deeply, so the two items share no picture. The source's lock is
    // released before the target's is taken; two items copied into each other at once therefore
    // cannot deadlock. The target's scaled picture is dropped, not copied.
    target.setSmallThumbCGImage(smallThumbCGImage().copy());
    target._filePath = _filePath;
    target._fileAttribute = _fileAttribute;
    target._imageProperties = _imageProperties;
    target._iconName = _iconName;
    target._iconSize = _iconSize;
    target._isSelected = _isSelected;
    target._isVisible = _isVisible;
    target._height = _height;
    target._width = _width;
    target._rotate = _rotate;
    target._isUseOrientation = _isUseOrientation;
    target._thumbnailDisps = _thumbnailDisps.copy();
    target._readImageSizeVal = _readImageSizeVal;
    target._colorSpaceRef = _colorSpaceRef;
}

std::unique_ptr<BaseThumbnailItem> BaseThumbnailItem::copy() const
{
    auto result = std::make_unique<BaseThumbnailItem>();
    copyInto(*result);
    return result;
}

void BaseThumbnailItem::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeString(_filePath, QStringLiteral("_filePath"));
    coder.encodeVariant(_fileAttribute, QStringLiteral("_fileAttribute"));
    coder.encodeVariant(_imageProperties, QStringLiteral("_imageProperties"));
    // The key is "_icon", but the value is the icon's name; initWithCoder has to read the same
    // key.
    coder.encodeString(_iconName, QStringLiteral("_icon"));
    coder.encodeInt64(_height, QStringLiteral("_height"));
    coder.encodeInt64(_width, QStringLiteral("_width"));
    coder.encodeInt64(_rotate, QStringLiteral("_rotate"));
    coder.encodeInt64(_readImageSizeVal, QStringLiteral("_readImageSizeVal"));
    coder.encodeBool(_isUseOrientation, QStringLiteral("_isUseOrientation"));
}

bool BaseThumbnailItem::initWithCoder(const KeyedUnarchiver& coder)
{
    // Archives arrive in drags from other grids; a damaged one changes nothing.
    if (!coder.isValid())
        return false;
    // Used for the two fields whose defaults are not zero. Without the test, an archive lacking
    // the key could replace 160 or true with an empty value.
    const auto has = [&](const char* key) { return coder.containsValueForKey(QLatin1String(key)); };
    _filePath = coder.decodeString(QStringLiteral("_filePath"));
    _fileAttribute = coder.decodeVariant(QStringLiteral("_fileAttribute")).toMap();
    _imageProperties = coder.decodeVariant(QStringLiteral("_imageProperties")).toMap();
    _iconName = coder.decodeString(QStringLiteral("_icon"));
    _height = coder.decodeInt64(QStringLiteral("_height"));
    _width = coder.decodeInt64(QStringLiteral("_width"));
    // Read back as 32-bit integers.
    _rotate = coder.decodeInt32(QStringLiteral("_rotate"));
    if (has("_readImageSizeVal"))
        _readImageSizeVal = coder.decodeInt32(QStringLiteral("_readImageSizeVal"));
    if (has("_isUseOrientation"))
        _isUseOrientation = coder.decodeBool(QStringLiteral("_isUseOrientation"));
    // Errors met while decoding show up only here, after the fields have been written, so an item
    // that returned false may be partly filled.
    return !coder.hasError();
}

quint64 BaseThumbnailItem::fileSize() const
{
    // Without attributes the missing value converts to 0.
    return _fileAttribute.value(kFileSize).toULongLong();
}

int BaseThumbnailItem::imageOrientation() const
{
    const QString key = propertyKey(ThumbnailImageSource::kOrientation);
    QVariant value = _imageProperties.value(key);
    // The top-level entry wins; the TIFF dictionary is asked only when there is none.
    if (!value.isValid())
        value = _imageProperties.value(propertyKey(ThumbnailImageSource::kTIFFDictionary)).toMap().value(key);
    return value.isValid() ? value.toInt() : 0;
}

QSize BaseThumbnailItem::imageOrgSize() const
{
    if (_imageProperties.isEmpty())
        return {0, 0};
    const qint32 w = qint32(_imageProperties.value(propertyKey(ThumbnailImageSource::kPixelWidth)).toLongLong());
    const qint32 h = qint32(_imageProperties.value(propertyKey(ThumbnailImageSource::kPixelHeight)).toLongLong());
    // Orientations 5 to 8 include a quarter turn: 4000 x 3000 stored pixels with orientation 6 are
    // reported as 3000 x 4000.
    if (_isUseOrientation && imageOrientation() > 4)
        return {h, w};
    return {w, h};
}

QSize BaseThumbnailItem::imageSize() const
{
    const QSize size = imageOrgSize();
    const double r = rotateWithOrientation();
    // The angle comes from whole degrees, so the exact comparison holds. For 4000 x 3000 pixels
    // with orientation 6 not applied, the rotation is 270 and the result 3000 x 4000, the same as
    // with it applied.
    return (r == 90 || r == 270) ? size.transposed() : size;
}

QString BaseThumbnailItem::updataDate() const
{
    const QVariantMap exif = _imageProperties.value(propertyKey(ThumbnailImageSource::kExifDictionary)).toMap();
    const QString taken = exif.value(propertyKey(ThumbnailImageSource::kExifDateTimeOriginal)).toString();
    if (!taken.isEmpty()) {
        static const QRegularExpression space(QStringLiteral("\\s+"));
        const QStringList parts = taken.split(space, Qt::SkipEmptyParts);
        // Expects a date and a time, each split by colons into at least three fields. Text of
        // another shape falls through to the file's modification date.
        if (parts.size() == 2) {
            const QStringList date = parts[0].split(QLatin1Char(':'));
            const QStringList time = parts[1].split(QLatin1Char(':'));
            if (date.size() > 2 && time.size() > 2) {
                // Pads to two digits, so "7" becomes "07"; a field that is not a number becomes
                // "00".
                const auto two = [](const QString& field) { return QStringLiteral("%1").arg(field.toInt(), 2, 10, QLatin1Char('0')); };
                return localizedString(QStringLiteral("STR_PAIN_COMMON_SHOTDATE_DETAIL"))
                    .arg(QString::number(date[0].toInt()), two(date[1]), two(date[2]), two(time[0]),
                         two(time[1]), two(time[2]));
            }
        }
    }
    if (_fileAttribute.isEmpty())
        return {};
    const QDateTime modified = _fileAttribute.value(kFileModificationDate).toDateTime().toLocalTime();
    return QLocale().toString(modified, localizedString(QStringLiteral("STR_PAIN_COMMON_SHOTDATE_DETAIL_FROM_FILE_ATTR")));
}

} // namespace lumora
