/*
 * Shows a path as a row of buttons, one for each component. setURL cleans the path, cuts it into
 * growing partial paths and has rebuild replace the whole row. A button remembers only its index,
 * which clickComponent looks up in _componentPaths, so the list and the row must change together.
 */
#include "project/dialogs/KROOpenSavePathControl.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace lumora {

KROOpenSavePathControl::KROOpenSavePathControl(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(2, 0, 2, 0);
    _row->setSpacing(0);
    _row->addStretch(1);
    setMinimumHeight(22);
}

void KROOpenSavePathControl::setURL(const QString& path)
{
    const QString cleaned = path.isEmpty() ? QString() : QDir::cleanPath(path);
    if (cleaned == _url)
        return;
    _url = cleaned;
    _componentPaths.clear();
    // "/a/b" gives "/", "/a" and "/a/b". A path that does not start with a slash gives no
    // components and an empty row.
    if (_url.startsWith(QLatin1Char('/'))) {
        _componentPaths.append(QStringLiteral("/"));
        QString at;
        for (const QString& part : _url.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            at += QLatin1Char('/') + part;
            _componentPaths.append(at);
        }
    }
    rebuild();
}

void KROOpenSavePathControl::rebuild()
{
    // takeAt removes an entry from the layout only, so its widget is deleted separately. The
    // stretch has no widget, and deleting null does nothing.
    while (QLayoutItem* item = _row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < _componentPaths.size(); ++i) {
        if (i > 0) {
            auto* separator = new QLabel(QStringLiteral("\u203A"), this);
            separator->setContentsMargins(3, 0, 3, 0);
            _row->addWidget(separator);
        }
        const QString& path = _componentPaths[i];
        auto* button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        // "/a/b" is labelled "b"; the root would come out empty and keeps its slash.
        button->setText(path == QLatin1String("/") ? path : path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
        button->setToolTip(path);
        connect(button, &QToolButton::clicked, this, [this, i] { clickComponent(i); });
        _row->addWidget(button);
    }
    // The loop above removed the old stretch too; without a new one the buttons would spread over
    // the width.
    _row->addStretch(1);
}

void KROOpenSavePathControl::clickComponent(int index)
{
    if (index >= 0 && index < _componentPaths.size())
        Q_EMIT componentClicked(_componentPaths[index]);
}

} // namespace lumora
