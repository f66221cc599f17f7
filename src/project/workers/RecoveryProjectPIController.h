#pragma once

#include "foundation/progress/PIController.h"

#include <QStringList>

#include <memory>

namespace lumora {

class KROAlbumObject;

// Rebuilds the book from the page cache a run left when it did not end properly. It cannot be
// stopped. After the run `takeAlbum()` gives the book, or nothing after the open-error alert.
class RecoveryProjectPIController : public PIController {
    Q_OBJECT
public:
    static constexpr int kModalAbortCode = -1001;

    explicit RecoveryProjectPIController(QWidget* parent = nullptr);
    ~RecoveryProjectPIController() override;

    std::unique_ptr<KROAlbumObject> takeAlbum();
    // The pages whose cache file was damaged and that kept their layout.
    QStringList damagedPageMessages() const { return _messages; }

protected:
    void setControllTitlrString() override;
    void startThread() override;
    void runThread(const QVariant& input) override;
    void endThread() override;
    // The alert shown when no book came back (modal).
    virtual void showOpenErrorAlert();

private:
    std::unique_ptr<KROAlbumObject> _album;
    QStringList _messages;
};

} // namespace lumora
