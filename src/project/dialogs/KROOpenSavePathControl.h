#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;

namespace lumora {

// The path control: the current folder as a row of its components, from the top of the disk
// down. Clicking a component reports that component's path; the space beside the components does
// nothing. It never takes the keyboard focus.
class KROOpenSavePathControl : public QWidget {
    Q_OBJECT
public:
    explicit KROOpenSavePathControl(QWidget* parent = nullptr);

    // An empty path clears the control.
    void setURL(const QString& path);
    QString url() const { return _url; }
    // The path each shown component stands for, top of the disk first.
    QStringList componentPaths() const { return _componentPaths; }
    // As a click on the component at that index (ignored beyond the components).
    void clickComponent(int index);

Q_SIGNALS:
    void componentClicked(const QString& path);

private:
    void rebuild();

    QString _url;
    QStringList _componentPaths;
    QHBoxLayout* _row = nullptr;
};

} // namespace lumora
