#pragma once

#include "foundation/progress/PIController.h"

#include <QList>
#include <QVariant>

#include <atomic>
#include <optional>
#include <vector>

namespace lumora {

class KROBoxObject;
class KROPageServices;

// Gives every image box whose picture is shown well below its own pixel size a reduced copy of
// the picture, exactly the size it is shown at, in the user data folder's "cache"; the user's own
// files are never touched. Runs as a progress window: the worker works, the caller runs the window
// modally and reads the result.
//
// Result (getOutput / reducedBoxes): the boxes of the current page that were given a reduced copy;
// an empty list when none was. Nothing after an all-pages run.
class OptimizeImagePIController : public PIController {
    Q_OBJECT
public:
    explicit OptimizeImagePIController(QWidget* parent = nullptr);
    ~OptimizeImagePIController() override;

    // Must be chosen before the window loads: the worker reads it once at its start.
    void setIsOptimizeAllPage(bool allPages) { _isOptimizeAllPage = allPages; }
    bool isOptimizeAllPage() const { return _isOptimizeAllPage; }

    // The boxes given a reduced copy; nothing when the run produced no result.
    std::optional<QList<KROBoxObject*>> reducedBoxes() const;

    // The entries of the two callers. The current page: runs the window and gives the text key of
    // the closing message ("STR_OPTIMIZE_IMAGE_MSG_END" or "STR_OPTIMIZE_IMAGE_MSG_NOTHING").
    static QString runOnCurrentPage(QWidget* parent);
    // Every page of the book; the shell's optimisation notice.
    static void runOnAllPages(QWidget* parent);
    // The closing message key for a result.
    static QString messageKeyForOutput(const QVariant& output);

    // The ratio in percent below which a box is reduced ("CAUTION_LIMIT_RATIO" / "OPTIMAL_RATIO").
    static double optimalRatio();
    // The image boxes with a picture whose magnification on the page is below the ratio, in order.
    static std::vector<KROBoxObject*> candidatesOfPage(const KROPageServices& page, double ratio);
    // Writes the reduced copy of the box's picture and points the box at it; false when the box
    // was left unchanged.
    static bool reduceBox(KROBoxObject& box, double magnification);

    // Worker side; true when run to the end, false when stopped.
    bool optimizeImage(const QVariant& input);
    bool optimizeImageOfAllPage(const QVariant& input);

protected:
    void setControllTitlrString() override;
    void setControllStateEndString() override;
    void startThread() override;
    void runThread(const QVariant& input) override;
    void endThread() override;

    // Main thread: "<guidance> ( index / total )".
    void setProgressNumString(long total, long index);

private:
    void reportProgress(long total, long index);
    // Checked before every box: clears the flags when the stop was confirmed.
    bool stopRequested();

    bool _isOptimizeAllPage = false;
    std::atomic<bool> ranCurrentPageToEnd_{false};
    std::atomic<bool> stopped_{false};
};

} // namespace lumora
