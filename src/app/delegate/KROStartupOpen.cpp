#include "app/delegate/KROStartupOpen.h"

#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "objects/KROTextObject.h"
#include "platform/UserDefaults.h"
#include "project/workers/ProjectSaveLoadPIController.h"

#include <atomic>

namespace lumora {

namespace {

// The worker also makes what the first page's first frame would otherwise make on the window's
// thread: the page's board, tiled at the page's size and scaled down, a large fresh bitmap, and
// the fitted sizes of its texts, each a search through many layouts.
class StartupOpenController final : public ProjectSaveLoadPIController {
public:
    bool bookReady() const { return ready_.load(); }

protected:
    // The book's settings the open makes (a first start makes several) go to the disk in one write.
    void runThread(const QVariant& input) override
    {
        const UserDefaults::SyncBatch oneWrite(UserDefaults::standard());
        ProjectSaveLoadPIController::runThread(input);
    }

    void bookOpened(KROAlbumObject& album) override
    {
        if (const KROPageObject* first = album.getPageObjectAtPage(0)) {
            first->getDrawBoardImage();
            for (const KROObject* object : first->getObjectArray())
                if (const auto* text = dynamic_cast<const KROTextObject*>(object))
                    text->prepareFittedSize();
        }
        ready_ = true;
    }

private:
    std::atomic<bool> ready_{false};
};

} // namespace

KROStartupOpen::KROStartupOpen(const QString& path)
    : path_(path), worker_(std::make_unique<StartupOpenController>())
{
    worker_->setTypeAndAlbumAndPageArrayAndFileName(2, nullptr, path, -1);
    // The window's loading starts the worker; its modal run comes with finish().
    worker_->loadWindow();
}

bool KROStartupOpen::bookReady() const { return static_cast<const StartupOpenController&>(*worker_).bookReady(); }

// A start that never reached the book still waits for the worker (the controller does) and
// drops what it built.
KROStartupOpen::~KROStartupOpen() = default;

std::unique_ptr<KROAlbumObject> KROStartupOpen::finish(qint64* saveMode, qint64* saveFormatVersion)
{
    worker_->runModal();
    if (saveMode)
        *saveMode = worker_->templateSaveMode();
    if (saveFormatVersion)
        *saveFormatVersion = worker_->saveFormatVersion();
    return worker_->takeAlbum();
}

} // namespace lumora
