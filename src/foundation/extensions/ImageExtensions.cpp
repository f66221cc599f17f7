/*
 * Builds pictures by loading parts from files and painting them onto a transparent canvas. load()
 * and blank() return null images on failure, and the composing methods check for these before
 * opening a painter, so one unreadable part gives a null result. The stacking methods count
 * positions from the bottom. Only imageNamed() keeps what it has loaded; the others read their
 * files on each call.
 */
#include "foundation/extensions/ImageExtensions.h"

#include "platform/StandardFolders.h"

#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <mutex>

namespace lumora {

namespace {

QImage load(const QString& path)
{
    // A missing file is a null picture at once: a reader given the name would try it again with
    // each picture format's suffix appended, and the window's buttons ask for over a hundred
    // pictures the shared data does not hold.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&file);
    const QImage image = reader.read();
    return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage blank(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the parts painted later may not cover them all.
    image.fill(Qt::transparent);
    return image;
}

// Rows are counted from the top; drawing positions given from the bottom are turned here.
QRect fromBottom(const QImage& canvas, int x, int yFromBottom, int width, int height)
{
    // On a canvas 100 high, a picture 20 high placed 10 from the bottom gets the top row 100 - 10
    // - 20 = 70.
    return QRect(x, canvas.height() - yFromBottom - height, width, height);
}

QImage cutRow(const QString& path, const QSize& btnSize, int row)
{
    const QImage strip = load(path);
    if (strip.isNull() || btnSize.isEmpty())
        return {};
    QImage result = blank(btnSize.width(), btnSize.height());
    QPainter painter(&result);
    // Source mode copies the strip's pixels with their alpha instead of blending them. With
    // buttons 24 high, row 3 starts at 72.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), strip, QRect(0, row * btnSize.height(), btnSize.width(), btnSize.height()));
    return result;
}

} // namespace

QImage ImageExtensions::imageNamed(const QString& name)
{
    static std::mutex lock;
    static QHash<QString, QImage> loaded;
    // The lock covers loading too, so two threads asking for one name read the file once. A null
    // image is stored as well, so a missing file is not tried again in this process.
    const std::lock_guard<std::mutex> guard(lock);
    auto it = loaded.constFind(name);
    if (it == loaded.constEnd())
        it = loaded.insert(name, load(StandardFolders::sharedDataFolder() + QStringLiteral("/images/") + name +
                                      QStringLiteral(".png")));
    return *it;
}

QImage ImageExtensions::imageCreatedWithSize(const QSize& size, const QString& leftPath, const QString& rightPath,
                                             const QString& centerPath)
{
    const QImage left = load(leftPath), right = load(rightPath), center = load(centerPath);
    QImage result = blank(size.width(), size.height());
    if (left.isNull() || right.isNull() || center.isNull() || result.isNull())
        return {};
    const int w = size.width(), h = size.height();
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The end pictures are scaled in height only. At width 100, with ends of 10 and 15, the centre
    // fills 75 columns from x 10.
    painter.drawImage(QRect(0, 0, left.width(), h), left);
    painter.drawImage(QRect(w - right.width(), 0, right.width(), h), right);
    painter.drawImage(QRect(left.width(), 0, w - left.width() - right.width(), h), center);
    return result;
}

QImage ImageExtensions::imageCreatedWithSizeUpperPathBottomPath(const QString& upperPath, const QString& bottomPath)
{
    const QImage upper = load(upperPath), lower = load(bottomPath);
    if (upper.isNull() || lower.isNull())
        return {};
    const int width = upper.width() > lower.width() ? upper.width() : lower.width();
    QImage result = blank(width, upper.height() + lower.height());
    if (result.isNull())
        return {};
    QPainter painter(&result);
    // For example, 40 x 30 over 60 x 20 gives a canvas of 60 x 50, with the upper picture at (10,
    // 0) and the lower at (0, 30).
    painter.drawImage(fromBottom(result, (width - lower.width()) / 2, 0, lower.width(), lower.height()), lower);
    painter.drawImage(fromBottom(result, (width - upper.width()) / 2, lower.height(), upper.width(), upper.height()),
                      upper);
    return result;
}

QImage ImageExtensions::imageCreatedWithSizeUpperPathBottomPathCenterBookPathCenterOptionPathCenterBookNumCenterOptionNum(
    const QString& upperPath, const QString& bottomPath, const QString& centerBookPath,
    const QString& centerOptionPath, int centerBookNum, int centerOptionNum)
{
    const QImage upper = load(upperPath), lower = load(bottomPath), book = load(centerBookPath),
                 option = load(centerOptionPath);
    if (upper.isNull() || lower.isNull() || book.isNull() || option.isNull())
        return {};
    const int books = std::max(0, centerBookNum), options = std::max(0, centerOptionNum);
    const int w = std::max({upper.width(), lower.width(), option.width()});
    // The sum is taken in 64 bits because a large count times a picture height can overflow an
    // int. A height above 32767 gives a null image.
    const qint64 height = qint64(upper.height()) + lower.height() + qint64(option.height()) * options
                          + qint64(book.height()) * books;
    if (height > 32767)
        return {};
    QImage result = blank(w + 15, static_cast<int>(height));
    if (result.isNull())
        return {};
    QPainter painter(&result);
    int y = 0;
    auto place = [&](const QImage& picture) {
        // The centre is half of w, not of the canvas, so the 15 extra columns lie on the right.
        painter.drawImage(fromBottom(result, w / 2 - picture.width() / 2, y, picture.width(), picture.height()),
                          picture);
        y += picture.height();
    };
    // y grows by each placed height, so the call order is the stacking order. With a lower picture
    // of 10, two options of 20, a book of 30 and an upper of 15, they start at 0, 10, 30, 50 and
    // 80 of 95.
    place(lower);
    for (int i = 0; i < options; ++i)
        place(option);
    for (int i = 0; i < books; ++i)
        place(book);
    place(upper);
    return result;
}

QImage ImageExtensions::getNormalImageAtSplitImage(const QString& pngPath, const QSize& btnSize)
{
    return cutRow(pngPath, btnSize, 0);
}
QImage ImageExtensions::getActiveImageAtSplitImage(const QString& pngPath, const QSize& btnSize)
{
    return cutRow(pngPath, btnSize, 1);
}
QImage ImageExtensions::getDisabledImageAtSplitImage(const QString& pngPath, const QSize& btnSize)
{
    return cutRow(pngPath, btnSize, 3);
}

} // namespace lumora
