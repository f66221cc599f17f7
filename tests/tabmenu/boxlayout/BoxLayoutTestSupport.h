#pragma once

#include "tabmenu/boxlayout/BaseLayoutBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace lumora::testing {

// One box of a layout file: the corners in percent of the mount area, the angle.
struct LayoutBoxRect {
    double x1, y1, x2, y2;
    double rotate = 0;
};

// A layout file's text for the box-area id.
inline QString layoutText(const QString& boxId, const QList<LayoutBoxRect>& boxes)
{
    QString text = QStringLiteral("[information]\nboxid=%1\n").arg(boxId);
    int n = 1;
    for (const LayoutBoxRect& b : boxes)
        text += QStringLiteral("[num%1]\noffset=0\nx1=%2\ny1=%3\nx2=%4\ny2=%5\nrotate=%6\n")
                    .arg(n++)
                    .arg(b.x1)
                    .arg(b.y1)
                    .arg(b.x2)
                    .arg(b.y2)
                    .arg(b.rotate);
    return text;
}

inline QString writeLayout(const QString& path, const QString& boxId = QStringLiteral("1"),
                           const QList<LayoutBoxRect>& boxes = {{10, 10, 45, 45}, {55, 55, 90, 90}})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(layoutText(boxId, boxes).toUtf8());
    return path;
}

// A page's box-area list with one area of one mount area (box and maximal rectangle alike).
inline QVariantList boxAreas(const QString& id, double x, double y, double w, double h)
{
    const QString rect = QStringLiteral("{{%1, %2}, {%3, %4}}").arg(x).arg(y).arg(w).arg(h);
    return {QVariantMap{{"BoxArea", id},
                        {"BoxAreaName", "area"},
                        {"BoxMountArea", QVariantList{QVariantMap{
                                             {"Offset", "0"}, {"BoxMountAreaBox", rect}, {"BoxMountAreaMax", rect}}}}}};
}

inline BoxLayoutPage layoutPage(const QVariantList& areas, QSizeF pageSize, QSizeF maxPageSize = {})
{
    BoxLayoutPage page;
    page.boxAreas = areas;
    page.pageSize = pageSize;
    page.maxPageSize = maxPageSize;
    page.pageNum = 0;
    return page;
}

} // namespace lumora::testing
