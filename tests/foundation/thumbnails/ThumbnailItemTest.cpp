/*
 * Checks how a thumbnail item derives its sizes, rotation, date text and small picture from a
 * file, and what survives archiving and copying. Setting the file path reads attributes and image
 * properties, and the getters work from these together with the user's rotation and the
 * orientation switch. PropertyItem replaces the properties directly, so most cases need no real
 * picture. The small thumbnail is a separate step: it appears only after makeSmallThumbnail or an
 * explicit store.
 */
#include "foundation/thumbnails/BaseThumbnailItem.h"
#include "foundation/thumbnails/ThumbnailImageSource.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/gfx/Image.h"
#include "platform/imageio/ImageDestination.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace lumora;
using lumora::testing::TempDir;
namespace tis = lumora::ThumbnailImageSource;

namespace {

// Lets a test give an item the image properties a decoder would report.
struct PropertyItem : BaseThumbnailItem {
    // Overwrites what setImageFilePath stored, so a test using both must set the path first.
    void setProperties(const QVariantMap& p) { _imageProperties = p; }
    void setAttributes(const QVariantMap& a) { _fileAttribute = a; }
};

// Orientation 0 leaves the key out altogether, which stands for a picture without orientation.
// With inTiff the value goes only into the nested TIFF dictionary, so a reader that looks at the
// top level alone would miss it.
QVariantMap pixels(int w, int h, int orientation = 0, bool inTiff = false)
{
    QVariantMap p{{QLatin1String(tis::kPixelWidth), w}, {QLatin1String(tis::kPixelHeight), h}};
    if (orientation && !inTiff)
        p.insert(QLatin1String(tis::kOrientation), orientation);
    if (orientation && inTiff)
        p.insert(QLatin1String(tis::kTIFFDictionary), QVariantMap{{QLatin1String(tis::kOrientation), orientation}});
    return p;
}

QString writeFileDated(const TempDir& dir, const QString& name, const QDateTime& when)
{
    const QString path = dir.write(name, "not an image");
    QFile f(path);
    // ReadWrite keeps the content, where WriteOnly alone would empty the file; setFileTime needs
    // the file open.
    f.open(QIODevice::ReadWrite);
    f.setFileTime(when, QFileDevice::FileModificationTime);
    return path;
}

} // namespace

TEST(ThumbnailItem, RotationIsKeptInOneTurn)
{
    // Whole turns are dropped and negatives brought up into 0 to 359: -450 + 720 = 270, and 450 -
    // 360 = 90.
    const struct { qint64 in, out; } cases[] = {{-90, 270}, {720, 0}, {450, 90}, {359, 359}, {-360, 0}, {-450, 270}};
    for (const auto& c : cases) {
        BaseThumbnailItem item;
        item.setRotate(c.in);
        EXPECT_EQ(item.rotate(), c.out) << c.in;
    }
}

TEST(ThumbnailItem, OrientationDecidesSizesAndDrawingRotation)
{
    // orientation, use orientation, user rotation -> imageOrgSize, rotateWithOrientation, imageSize
    // (stored pixels 3000 x 4000).
    const struct {
        int orientation;
        bool use;
        qint64 rotate;
        // Size before the user's rotation. With the orientation in use, 5 and 6 swap the sides of
        // 3000 x 4000, while 3, a half turn, leaves them.
        QSize org;
        // An orientation that is not in use is added to the user's rotation instead: 7 contributes
        // 270, and 270 + 90 = 360, which is kept as 0.
        double drawn;
        // The org size with its sides swapped when the drawn rotation is 90 or 270. For
        // orientation 3 in use and a rotation of 90, 3000 x 4000 becomes 4000 x 3000.
        QSize size;
    } cases[] = {
        {6, true, 0, {4000, 3000}, 0, {4000, 3000}},
        {6, false, 0, {3000, 4000}, 270, {4000, 3000}},
        {8, false, 0, {3000, 4000}, 90, {4000, 3000}},
        {3, false, 0, {3000, 4000}, 180, {3000, 4000}},
        {3, true, 90, {3000, 4000}, 90, {4000, 3000}},
        {5, true, 0, {4000, 3000}, 0, {4000, 3000}},
        {7, false, 90, {3000, 4000}, 0, {3000, 4000}},
        {1, false, 270, {3000, 4000}, 270, {4000, 3000}},
        {0, true, 0, {3000, 4000}, 0, {3000, 4000}},
    };
    // Each row must give the same results whether the orientation is at the top level or in the
    // TIFF dictionary.
    for (const bool tiff : {false, true})
        for (const auto& c : cases) {
            PropertyItem item;
            item.setProperties(pixels(3000, 4000, c.orientation, tiff));
            item.setUseExifOrientation(c.use);
            item.setRotate(c.rotate);
            SCOPED_TRACE(::testing::Message() << "orientation " << c.orientation << " use " << c.use << " tiff " << tiff);
            EXPECT_EQ(item.imageOrientation(), c.orientation);
            EXPECT_EQ(item.imageOrgSize(), c.org);
            EXPECT_DOUBLE_EQ(item.rotateWithOrientation(), c.drawn);
            EXPECT_EQ(item.imageSize(), c.size);
        }
}

TEST(ThumbnailItem, DateTextFromExifElseFileDate)
{
    TempDir dir;
    const QDateTime when(QDate(2019, 3, 14), QTime(15, 9, 26));
    const QString path = writeFileDated(dir, "note.txt", when);
    const QString fileDate = QStringLiteral("2019/03/14 15:09:26");

    // A file that is not an image: no properties, the file date.
    BaseThumbnailItem plain;
    plain.setImageFilePath(path);
    EXPECT_TRUE(plain.imageProperties().isEmpty());
    EXPECT_EQ(plain.imageOrgSize(), QSize(0, 0));
    EXPECT_EQ(plain.imageOrientation(), 0);
    // The length of the text "not an image", so the attributes are read even when the file is no
    // picture.
    EXPECT_EQ(plain.fileSize(), quint64(12));
    EXPECT_EQ(plain.updataDate(), fileDate);

    const struct {
        // Single digits and a doubled space are accepted and padded in the result, but a date or
        // time without exactly three fields, or any extra part, falls back to the file date.
        const char* exifDate;
        QString expected;
    } cases[] = {
        {"2021:07:04 09:05:03", QStringLiteral("2021/07/04 09:05:03")},
        {"2021:7:4  9:5:3", QStringLiteral("2021/07/04 09:05:03")},
        {"2021:07:04", fileDate},          // no time part
        {"2021:07 09:05:03", fileDate},    // date of two fields
        {"2021:07:04 09:05", fileDate},    // time of two fields
        {"2021:07:04 09:05:03 x", fileDate},
        {"", fileDate},
    };
    for (const auto& c : cases) {
        PropertyItem item;
        // Must come before setProperties: the path supplies the file date for the fallback, and
        // the properties then take the place of those read from the text file.
        item.setImageFilePath(path);
        QVariantMap props = pixels(10, 10);
        props.insert(QLatin1String(tis::kExifDictionary),
                     QVariantMap{{QLatin1String(tis::kExifDateTimeOriginal), QString::fromLatin1(c.exifDate)}});
        item.setProperties(props);
        EXPECT_EQ(item.updataDate(), c.expected) << c.exifDate;
    }

    BaseThumbnailItem nothing;
    // Without a path there is no file date to fall back on either, so the text is null rather than
    // made up.
    EXPECT_TRUE(nothing.updataDate().isNull());
}

TEST(ThumbnailItem, ReadsPictureAndMakesSmallThumbnailOnce)
{
    TempDir dir;
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString path = dir.file("photo.png");
    ASSERT_TRUE(picture.save(path));

    BaseThumbnailItem item;
    item.setImageFilePath(path);
    EXPECT_EQ(item.fileName(), QStringLiteral("photo.png"));
    EXPECT_EQ(item.fileExtension(), QStringLiteral("png"));
    EXPECT_EQ(item.imageOrgSize(), QSize(400, 300));
    EXPECT_TRUE(item.smallThumbCGImage().isNull()); // setting the path makes no thumbnail

    item.makeSmallThumbnail();
    // The longer side is brought to the default of 160: 400 x 300 times 0.4 is 160 x 120.
    EXPECT_EQ(item.smallThumbCGImage().size(), QSize(160, 120));
    // QImage gives new contents a new cache key, so an equal key later proves that the thumbnail
    // was not made again.
    const qint64 key = item.smallThumbCGImage().cacheKey();
    // A new read size alone doesn't discard the existing thumbnail; only the forced call below
    // applies it, giving 400 x 300 times 0.1 = 40 x 30.
    item.setReadImageSizeVal(40);
    item.makeSmallThumbnail();
    EXPECT_EQ(item.smallThumbCGImage().cacheKey(), key);
    item.makeSmallThumbnail(true);
    EXPECT_EQ(item.smallThumbCGImage().size(), QSize(40, 30));
    item.releaseThumbnailImages();
    EXPECT_TRUE(item.smallThumbCGImage().isNull());

    BaseThumbnailItem noPath;
    noPath.makeSmallThumbnail(true);
    EXPECT_TRUE(noPath.smallThumbCGImage().isNull());
}

TEST(ThumbnailItem, ArchiveKeepsFileFieldsAndResetsTheRest)
{
    TempDir dir;
    const QString path = writeFileDated(dir, "a.jpg", QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    PropertyItem item;
    item.setImageFilePath(path);
    item.setProperties(pixels(30, 20, 6));
    item.setRotate(90);
    item.setWidth(30);
    item.setHeight(20);
    item.setUseExifOrientation(false);
    item.setReadImageSizeVal(320);
    // Selection, visibility, thumbnail and rectangles get values other than their defaults, so the
    // checks after reading would notice if any of them had been archived.
    item.setSelect(true);
    item.setIsVisible(false);
    item.setSmallThumbCGImage(QImage(8, 8, QImage::Format_RGB32));
    item.thumbnailDisps().backRect = QRectF(1, 2, 3, 4);

    KeyedArchiver archiver;
    item.encodeWithCoder(archiver);
    const QByteArray bytes = archiver.encodedData();
    const KeyedUnarchiver coder(bytes);
    ASSERT_TRUE(coder.isValid());
    // These names are the stored format: renaming one would leave existing archives unreadable for
    // that field.
    for (const char* key : {"_filePath", "_fileAttribute", "_imageProperties", "_icon", "_height", "_width",
                            "_rotate", "_readImageSizeVal", "_isUseOrientation"})
        EXPECT_TRUE(coder.containsValueForKey(QLatin1String(key))) << key;

    BaseThumbnailItem back;
    ASSERT_TRUE(back.initWithCoder(coder));
    EXPECT_EQ(back.filePath(), path);
    EXPECT_EQ(back.fileSize(), item.fileSize());
    EXPECT_EQ(back.fileAttributes().value(BaseThumbnailItem::kFileModificationDate).toDateTime(),
              item.fileAttributes().value(BaseThumbnailItem::kFileModificationDate).toDateTime());
    EXPECT_EQ(back.imageOrientation(), 6);
    EXPECT_EQ(back.imageOrgSize(), QSize(30, 20)); // orientation not applied
    EXPECT_EQ(back.rotate(), 90);
    EXPECT_EQ(back.width(), 30);
    EXPECT_EQ(back.height(), 20);
    EXPECT_FALSE(back.isUseExifOrientaion());
    EXPECT_EQ(back.readImageSizeVal(), 320);
    EXPECT_EQ(back.updataDate(), item.updataDate());
    // Not archived: defaults hold.
    EXPECT_TRUE(back.isVisible());
    EXPECT_FALSE(back.isSelected());
    EXPECT_TRUE(back.smallThumbCGImage().isNull());
    EXPECT_EQ(back.thumbnailDisps().backRect, QRectF());

    // A value of the wrong kind is an error; a cut archive changes nothing.
    KeyedArchiver odd;
    // This archive holds a single key, with text where a number belongs. Reading must fail and
    // leave rotation, read size and orientation switch at their defaults.
    odd.encodeString(QStringLiteral("ninety"), QStringLiteral("_rotate"));
    BaseThumbnailItem oddItem;
    EXPECT_FALSE(oddItem.initWithCoder(KeyedUnarchiver(odd.encodedData())));
    EXPECT_EQ(oddItem.rotate(), 0);
    EXPECT_EQ(oddItem.readImageSizeVal(), 160);
    EXPECT_TRUE(oddItem.isUseExifOrientaion());

    BaseThumbnailItem cut;
    EXPECT_FALSE(cut.initWithCoder(KeyedUnarchiver(bytes.left(bytes.size() / 2))));
    EXPECT_TRUE(cut.filePath().isEmpty());
}

TEST(ThumbnailItem, CopyIsDeepAndDispsCopyDropsFlag)
{
    PropertyItem item;
    item.setProperties(pixels(5, 6));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    item.setSmallThumbCGImage(image);
    item.setRotate(180);
    item.setSelect(true);
    item.thumbnailDisps().thumbRect = QRectF(1, 1, 2, 2);
    item.thumbnailDisps().backRect = QRectF(0, 0, 9, 9);
    // Set so that the copy has something to drop: the rectangles carry over, this flag does not.
    item.thumbnailDisps()._isCanDrawFileThum = true;

    const auto copy = item.copy();
    EXPECT_EQ(copy->rotate(), 180);
    EXPECT_TRUE(copy->isSelected());
    EXPECT_EQ(copy->imageOrgSize(), QSize(5, 6));
    EXPECT_EQ(copy->thumbnailDisps().thumbRect, QRectF(1, 1, 2, 2));
    EXPECT_EQ(copy->thumbnailDisps().backRect, QRectF(0, 0, 9, 9));
    EXPECT_FALSE(copy->thumbnailDisps()._isCanDrawFileThum);
    EXPECT_EQ(copy->smallThumbCGImage(), image);
    // The comparison above looks at pixels, which shared QImages would pass too. Different buffer
    // addresses show that the copy owns its pixels.
    EXPECT_NE(copy->smallThumbCGImage().constBits(), item.smallThumbCGImage().constBits());
}

TEST(ThumbnailItem, JpegWithOrientationAndCaptureDate)
{
    TempDir dir;
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    imageio::ImageDestination::Options o;
    // Orientation 6 asks for a quarter turn, so the stored 40 x 20 is seen as 20 x 40.
    o.exif = {{"Exif.Image.Orientation", "6"}, {"Exif.Photo.DateTimeOriginal", "2019:05:04 12:34:56"}};
    const QString path = dir.write("turned.jpg", imageio::ImageDestination::encodeJPEG(*gfx::Image::fromQImage(picture), o));

    BaseThumbnailItem item;
    item.setImageFilePath(path);
    EXPECT_EQ(item.imageOrientation(), 6);
    EXPECT_EQ(item.imageOrgSize(), QSize(20, 40));
    EXPECT_EQ(item.updataDate(), QStringLiteral("2019/05/04 12:34:56"));
    item.makeSmallThumbnail();
    // Both sides are below 160, and the picture is not enlarged to reach it.
    EXPECT_EQ(item.smallThumbCGImage().size(), QSize(20, 40)); // upright

    item.setUseExifOrientation(false);
    EXPECT_EQ(item.imageOrgSize(), QSize(40, 20));
    EXPECT_DOUBLE_EQ(item.rotateWithOrientation(), 270);
    // Forced because a thumbnail already exists; changing the orientation switch is followed by a
    // fresh one only this way.
    item.makeSmallThumbnail(true);
    EXPECT_EQ(item.smallThumbCGImage().size(), QSize(40, 20)); // as stored
}
