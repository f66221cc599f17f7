#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QSize>

#include <functional>
#include <mutex>

class QPainter;

namespace lumora {

// A grid's shared picture (loading, error, a mark or badge) made once per device pixel ratio: the
// maker draws it for the ratio it is given, so a dense screen gets it on its own pixels rather
// than a plain one enlarged. Any thread.
class DensityPicture {
public:
    using Maker = std::function<QImage(qreal ratio)>;
    explicit DensityPicture(Maker maker) : maker_(std::move(maker)) {}

    QImage at(qreal ratio) const;

    // `logical` points drawn by `paint` in those points on logical x ratio pixels over `ground`,
    // marked with the ratio. At ratio 1 the plain picture the same painting always made.
    static QImage painted(const QSize& logical, qreal ratio, const QColor& ground,
                          const std::function<void(QPainter&)>& paint);

private:
    Maker maker_;
    mutable std::mutex lock_;
    mutable QHash<qint64, QImage> made_;
};

} // namespace lumora
