#pragma once

#include "platform/gfx/Geometry.h"

#include <QImage>
#include <QString>
#include <QVariantList>

#include <vector>

class QPainter;

namespace lumora {

// One preview stamp of a page as the page views draw it.
struct PreviewStampImage {
    QImage stampImage;
    gfx::Rect stampDrawRect; // first copy, view coordinates
    QString stampRepeat;
    double stampRatio = 0;
    QString stampFilePath;

    // The picture of a stamp entry ("filepath" under the definition folder); an empty image when
    // it is missing, unreadable or its path leaves that folder.
    static QImage loadStampPicture(const QString& relativePath, QString* absolutePath = nullptr);
    // Draws every copy of every stamp, clipped to `limit`.
    static void drawStamps(QPainter& painter, const std::vector<PreviewStampImage>& stamps, const gfx::Rect& limit);
};

} // namespace lumora
