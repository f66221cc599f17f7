#pragma once

#include "objects/KROAlbumServices.h"
#include "objects/KROImageCacheServices.h"
#include "objects/KROPageServices.h"

#include <QMap>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace lumora::testing {

// A page with guide lines and page edges that snaps by the book model's rule; everything else
// records what it was asked.
class FakePage : public KROPageServices {
public:
    qint64 pageNum = 1;
    bool guideSnapping = true;
    std::vector<double> horizontalGuides; // y values
    std::vector<double> verticalGuides;   // x values
    // 15 view points in page units.
    double snapDistance = 15;
    gfx::Rect pageRect{0, 0, 210000, 297000};
    // Snap distances of the near (left/top) and far (right/bottom) page edges.
    double nearEdgeDistance = 0, farEdgeDistance = 0;
    std::vector<KROObject*> objects;
    double magnification = 0;
    // When set, answers magnificationBox in place of `magnification`.
    std::function<double(const KROObject*)> magnificationOf;
    std::atomic<int> editFlagCount{0};
    KROObject* tempText = nullptr;
    QVariantMap lastTextAttributes;
    std::vector<KROObject*> removed;

    double getAdsorbValue(double value, bool toH, bool toPageEdge, bool useLimit, double limitVal,
                          bool underOrOver) const override;
    std::vector<KROObject*> getObjectArray() const override { return objects; }
    qint64 getPageNum() const override { return pageNum; }
    double magnificationBox(const KROObject* box) const override
    {
        return magnificationOf ? magnificationOf(box) : magnification;
    }
    void setEditFlag() override { ++editFlagCount; }
    void createTextObjectAt(gfx::Point, const QVariantMap& attributes) override { lastTextAttributes = attributes; }
    KROObject* tempTextObject() const override { return tempText; }
    void setTextObject() override;
    void clearTextObject() override { tempText = nullptr; }
    void endTextObjectEditing(KROObject*, const QString&) override {}
    void setTextToTextObject(KROObject*, const QString&, bool) override {}
    void removeObject(const std::vector<KROObject*>& list) override;
};

class FakeAlbum : public KROAlbumServices {
public:
    qint64 mode = 0;
    QMap<QString, std::shared_ptr<gfx::Image>> thumbs;
    QStringList observedAdded, observedRemoved;
    std::vector<KROPageServices*> pages;

    qint64 saveMode() const override { return mode; }
    std::shared_ptr<gfx::Image> thumbImage(const QString& path) const override { return thumbs.value(path); }
    void addThumbImage(std::shared_ptr<gfx::Image> image, const QString& path) override;
    void addObservedPath(const QString& path) override { observedAdded << path; }
    void removeObservedPath(const QString& path) override { observedRemoved << path; }
    std::vector<KROPageServices*> getPageArray() const override { return pages; }
    KROPageServices* getPageObjectAtPage(qint64 pageNum) const override;
};

// Maps every path to "<cacheFolder>/<file name>" without copying; paths inside stay unchanged.
class FakeImageCache : public KROImageCacheServices {
public:
    QString cacheFolder;
    QStringList asked;
    QString cachePath(const QString& path) override;
};

} // namespace lumora::testing
