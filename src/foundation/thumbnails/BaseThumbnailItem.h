#pragma once

#include "foundation/thumbnails/ThumbDisps.h"

#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <mutex>

namespace lumora {

class KeyedArchiver;
class KeyedUnarchiver;
namespace gfx {
class ColorSpace;
}

// One file shown in a thumbnail grid: path, file attributes, image properties, the small thumbnail
// made in the background, the user's rotation, selection and visibility flags and where the grid
// draws it. Filled on the grid's worker threads and read on the main thread; the grid's mutex
// orders the two, and the small thumbnail has a lock of its own besides: it is stored again on a
// worker (a download that ended) while the main thread lays out or drags, and a copy taken during
// a store would share a picture the store frees.
class BaseThumbnailItem {
public:
    // Keys of the file-attribute dictionary.
    static inline const QString kFileSize = QStringLiteral("FileSize");                         // qint64
    static inline const QString kFileModificationDate = QStringLiteral("FileModificationDate"); // QDateTime

    BaseThumbnailItem();
    virtual ~BaseThumbnailItem();

    // Reads the attributes (empty when unreadable) and the image properties of image 0 (empty
    // when not an image), and the workspace icon. The small thumbnail does not change.
    void setImageFilePath(const QString& path);
    QString filePath() const { return _filePath; }
    QString fileName() const;
    QString fileExtension() const;
    QVariantMap fileAttributes() const { return _fileAttribute; }
    QVariantMap imageProperties() const { return _imageProperties; }
    // The workspace icon of the file type (made on the main thread when asked; only its name is
    // read from the file, so setImageFilePath may run on a worker).
    QIcon icon() const;
    QString iconName() const { return _iconName; }
    // Sets the size the icon is asked at and returns it.
    QIcon iconOfSize(const QSize& size);
    QSize iconSize() const { return _iconSize; }

    QImage smallThumbCGImage() const;
    void setSmallThumbCGImage(const QImage& image);
    // The small thumbnail scaled to `deviceSize` pixels (its drawing rectangle on the device) and
    // marked with the ratio it is drawn at; null without a thumbnail. Kept until the thumbnail or
    // the size changes, so a paint copies it pixel for pixel: scaling every thumbnail in every
    // paint was most of a frame.
    QImage displayImage(const QSize& deviceSize, qreal ratio) const;
    void releaseThumbnailImages() { setSmallThumbCGImage(QImage()); }

    const ThumbDisps& thumbnailDisps() const { return _thumbnailDisps; }
    ThumbDisps& thumbnailDisps() { return _thumbnailDisps; }
    void setThumbDisps(const ThumbDisps& disps) { _thumbnailDisps = disps; }
    bool isSelected() const { return _isSelected; }
    void setSelect(bool selected) { _isSelected = selected; }
    bool isVisible() const { return _isVisible; }
    void setIsVisible(bool visible) { _isVisible = visible; }
    qint64 width() const { return _width; }
    void setWidth(qint64 width) { _width = width; }
    qint64 height() const { return _height; }
    void setHeight(qint64 height) { _height = height; }

    qint64 rotate() const { return _rotate; }
    // Brought into 0..359 by whole turns.
    void setRotate(qint64 degrees);
    bool isUseExifOrientaion() const { return _isUseOrientation; }
    void setUseExifOrientation(bool use) { _isUseOrientation = use; }
    // The rotation at which the small thumbnail is drawn, in [0, 360).
    double rotateWithOrientation() const;

    qint64 readImageSizeVal() const { return _readImageSizeVal; }
    void setReadImageSizeVal(qint64 value) { _readImageSizeVal = value; }
    std::shared_ptr<const gfx::ColorSpace> colorSpace() const { return _colorSpaceRef; }
    void setColorSpace(std::shared_ptr<const gfx::ColorSpace> space) { _colorSpaceRef = std::move(space); }

    // Makes the small thumbnail from the file unless one exists (force makes it again).
    void makeSmallThumbnail(bool force = false);
    // The small thumbnail read from the file, without storing it (workers read it outside the
    // grid's lock and store it under it). At a device pixel ratio above 1 it has that many times
    // the pixels and is marked with the ratio, so a screen of that density shows its detail.
    QImage newSmallThumbnailImage(qreal ratio = 1) const;
    // True when the small thumbnail exists and was made for that ratio.
    bool hasSmallThumbnailAt(qreal ratio) const;
    // Position key of page lists (sort code 4); plain files have none.
    virtual qint64 thumbIndex() const { return 0; }

    // A full copy (the image, path, attributes, properties, icon, flags, sizes, rotation and a copy
    // of the drawing rectangles; the colour space is shared). Subclasses override.
    virtual std::unique_ptr<BaseThumbnailItem> copy() const;

    // Keyed archive under "_filePath", "_fileAttribute", "_imageProperties", "_icon", "_height",
    // "_width", "_rotate", "_readImageSizeVal" and "_isUseOrientation". Decode into a new item:
    // the small thumbnail, selection, visibility, rectangles and colour space keep their
    // defaults. False when the archive is damaged or holds values of the wrong kind.
    virtual void encodeWithCoder(KeyedArchiver& coder) const;
    virtual bool initWithCoder(const KeyedUnarchiver& coder);

    // File and image attributes.
    quint64 fileSize() const;
    // EXIF orientation 1..8, 0 when unknown.
    int imageOrientation() const;
    // Pixel size, width and height swapped for a quarter-turn orientation when it is applied.
    QSize imageOrgSize() const;
    // imageOrgSize, swapped again when the drawing rotation is a quarter turn.
    QSize imageSize() const;
    // The capture date from EXIF, else the file's modification date; empty without either.
    QString updataDate() const;

protected:
    void copyInto(BaseThumbnailItem& target) const;

private:
    mutable std::mutex imageLock_;
    QImage _smallThumbCGImage;
    mutable QImage displayImage_;
    mutable qint64 displaySource_ = 0;

protected:
    QString _filePath;
    QVariantMap _fileAttribute;
    QVariantMap _imageProperties;
    QString _iconName;
    QSize _iconSize;
    bool _isSelected = false;
    bool _isVisible = true;
    qint64 _height = 0;
    qint64 _width = 0;
    qint64 _rotate = 0;
    bool _isUseOrientation = true;
    ThumbDisps _thumbnailDisps;
    qint64 _readImageSizeVal = 160;
    std::shared_ptr<const gfx::ColorSpace> _colorSpaceRef;
};

} // namespace lumora
