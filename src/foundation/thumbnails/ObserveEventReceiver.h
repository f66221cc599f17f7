#pragma once

#include <QList>
#include <QStringList>

namespace lumora {

// What a window that wants the grids' folder events implements (the box-layout output dialog
// rebuilds its category list from them). It gets every event a grid receives while the window it
// registered with is the application's modal window.
class ObserveEventReceiver {
public:
    virtual ~ObserveEventReceiver() = default;
    virtual void catchObserveEventCallBack(qint64 numEvents, const QStringList& pathArray,
                                           const QList<quint32>& eventFlags, const QList<quint64>& eventIds) = 0;
};

} // namespace lumora
