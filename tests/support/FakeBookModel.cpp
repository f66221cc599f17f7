/*
 * Stands in for a page, an album and an image cache, using plain in-memory fields that a test
 * fills beforehand and inspects afterwards. Snapping tries guides before page edges and leaves the
 * page unchanged; the other calls move pointers between lists, look up entries or log requests.
 * Objects and pages are held as raw pointers and never deleted here.
 */
#include "support/FakeBookModel.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace lumora::testing {

double FakePage::getAdsorbValue(double value, bool toH, bool toPageEdge, bool useLimit, double limitVal,
                                bool underOrOver) const
{
    if (guideSnapping) {
        // The first guide in list order within reach wins, not the nearest: for value 100,
        // snapDistance 15 and guides 110, 101, the result is 110.
        for (double g : toH ? horizontalGuides : verticalGuides) {
            if (std::fabs(g - value) > snapDistance)
                continue;
            // The limit is strict, so a guide lying exactly on it is skipped in both directions.
            if (useLimit && (underOrOver ? !(g > limitVal) : !(g < limitVal)))
                continue;
            return g;
        }
    }
    if (toPageEdge) {
        const double nearEdge = toH ? pageRect.minY() : pageRect.minX();
        const double farEdge = toH ? pageRect.maxY() : pageRect.maxX();
        const bool nearHit = std::fabs(value - nearEdge) <= nearEdgeDistance;
        const bool farHit = std::fabs(value - farEdge) <= farEdgeDistance;
        // With a limit only one edge can answer: the far one when results must lie above it,
        // otherwise the near one.
        if (useLimit && underOrOver) {
            if (limitVal < farEdge && farHit)
                return farEdge;
        } else if (useLimit) {
            if (limitVal > nearEdge && nearHit)
                return nearEdge;
        } else {
            if (nearHit)
                return nearEdge;
            if (farHit)
                return farEdge;
        }
    }
    return value;
}

void FakePage::setTextObject()
{
    if (!tempText)
        return;
    objects.push_back(tempText);
    tempText = nullptr;
}

void FakePage::removeObject(const std::vector<KROObject*>& list)
{
    for (KROObject* o : list) {
        // Logged even when the object is not on the page.
        removed.push_back(o);
        objects.erase(std::remove(objects.begin(), objects.end(), o), objects.end());
    }
}

void FakeAlbum::addThumbImage(std::shared_ptr<gfx::Image> image, const QString& path)
{
    thumbs.insert(path, std::move(image));
}

KROPageServices* FakeAlbum::getPageObjectAtPage(qint64 pageNum) const
{
    for (KROPageServices* p : pages)
        if (p && p->getPageNum() == pageNum)
            return p;
    return nullptr;
}

QString FakeImageCache::cachePath(const QString& path)
{
    if (path.isEmpty())
        return {};
    asked << path;
    // The added slash keeps a sibling such as "/tmp/cache2/a.png" from counting as inside
    // "/tmp/cache".
    if (path.startsWith(cacheFolder + QLatin1Char('/')))
        return path;
    return cacheFolder + QLatin1Char('/') + QFileInfo(path).fileName();
}

} // namespace lumora::testing
