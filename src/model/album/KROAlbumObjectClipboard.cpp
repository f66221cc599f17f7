#include "model/album/KROAlbumObject.h"

#include "effects/ImageEffect.h"

namespace lumora {

void KROAlbumObject::observeCopyMode()
{
    _copyModeObserver = ObserverHandle(
        NotificationCenter::defaultCenter(),
        NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("CopyModeNotification"),
            [this](const Notification& notification) { handleCopyModeNotification(notification); }));
}

void KROAlbumObject::handleCopyModeNotification(const Notification& notification)
{
    // The clipboard's objects are never changed: every paste copies them again, so sharing them
    // with the sender is a copy.
    _storedInfoDict = notification.userInfo;
    _copyMode = true;
    _copyOffsetPoint = {};
    _storedImageEffect = _storedInfoDict.value(QStringLiteral("copyImageEffect")).value<KROPageObject::ClipboardEffect>();
    _copyModeEffect = _storedImageEffect != nullptr;
}

gfx::Point KROAlbumObject::getCopyOffsetPoint()
{
    _copyOffsetPoint = KROPageObject::shiftPoint(_copyOffsetPoint);
    return _copyOffsetPoint;
}

} // namespace lumora
