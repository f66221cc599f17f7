#pragma once

#include "foundation/progress/PIController.h"
#include "platform/NotificationCenter.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QTemporaryDir;

namespace lumora {

class KROOutputPage;

// Book pages as JPEG files under a modal progress window: selected pages or all pages into a
// folder (named after each page's output name), or one page into a file, as the whole page, its
// finish area or a thumbnail. Every page is drawn into the run's private folder first (under an
// index prefix, so two pages of one name cannot collide); only when every page succeeded are the
// files put into place, each replacing a file of its name atomically. A page that fails, a stop,
// or a file that cannot be put into place ends the run with failure and an alert (none for a
// stop); then no target file is changed.
//
// Output types: 0 the pages of the index list into the folder, 1 all pages into the folder, 2
// the one page into the file, 3 all pages as thumbnails into the folder, 4 the one page as a
// thumbnail into the file. Rect type 1 renders the finish area, any other the whole page.
class ExpotJpegPIController : public PIController {
    Q_OBJECT
public:
    explicit ExpotJpegPIController(QWidget* parent = nullptr);
    ~ExpotJpegPIController() override;

    void setDirAndIndexListAndPageObjectArray(const QString& dir, const QList<int>& indexList,
                                              std::vector<std::shared_ptr<KROOutputPage>> pages);
    void setDirAndPageObjectArray(const QString& dir, std::vector<std::shared_ptr<KROOutputPage>> pages);
    void setPath(const QString& path, std::shared_ptr<KROOutputPage> page);
    void setOutputType(int outputType, int outputRectType);
    // The run's private folder, with a trailing "/".
    QString getTempFilePath() const;

    // Worker side; each true when every file reached its place.
    bool exportJpegData();
    bool exportAllPageJpegData();
    bool exportActiveJpegData();

protected:
    void setControllTitlrString() override;
    void setControllStateEndString() override;
    void startThread() override;
    void runThread(const QVariant& input) override;
    void endThread() override;
    void handleIncrementPI(const Notification& notification);

private:
    struct PlannedFile {
        std::shared_ptr<KROOutputPage> page;
        QString temporaryPath;
        QString finalPath;
    };
    bool exportPlanned(std::vector<PlannedFile> files, bool thumbnail);
    bool renderOne(const PlannedFile& file, bool thumbnail, double share);
    void failRun(const std::vector<PlannedFile>& files, bool showAlert);
    static bool putIntoPlace(const std::vector<PlannedFile>& files);

    QString _strPath;
    QString _strDir;
    std::shared_ptr<KROOutputPage> _pageObject;
    QList<int> _indexList;
    bool hasIndexList_ = false;
    std::vector<std::shared_ptr<KROOutputPage>> _pageObjectArray;
    int _outputType = 0;
    int _outputRectType = 0;

    std::unique_ptr<QTemporaryDir> tempDir_;
    ObserverHandle incrementObserver_;
};

} // namespace lumora
