/*
 * Walks the shown windows of the application and writes what it finds to a file as JSON. Once
 * startFromEnvironment has made the object, its timer calls write(), which takes a snapshot() and
 * puts it in place of the file's earlier content. The snapshot starts describe() at each visible
 * top-level widget; that recurses through the child widgets and appends to one flat array, in
 * which the window number and the path stand for the tree. It reads live widgets throughout, so it
 * belongs on the main thread.
 */
#include "app/delegate/KROUiMap.h"

#include "foundation/thumbnails/BaseThumbnailItem.h"
#include "foundation/thumbnails/BaseThumbnailView.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSaveFile>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>

#include <mutex>

namespace lumora {

namespace {

QJsonObject entry(const QString& kind, const QString& cls, const QString& text, const QRect& global)
{
    return QJsonObject{{QStringLiteral("kind"), kind}, {QStringLiteral("cls"), cls},
                       {QStringLiteral("text"), text},  {QStringLiteral("x"), global.x()},
                       {QStringLiteral("y"), global.y()}, {QStringLiteral("w"), global.width()},
                       {QStringLiteral("h"), global.height()}};
}

QRect globalRect(const QWidget* w, const QRect& local)
{
    return QRect(w->mapToGlobal(local.topLeft()), local.size());
}

// Appends the widget first, then its menu entries, tabs, rows or cells, then its child widgets, so
// a parent precedes its contents in `out`. `path` names the ancestors' classes and not the
// widget's own.
void describe(QWidget* w, int window, const QString& path, QJsonArray& out)
{
    // Returning here leaves out the whole subtree, since the children are reached from below.
    if (!w->isVisible())
        return;
    QString text;
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        text = b->text();
    else if (auto* l = qobject_cast<QLabel*>(w))
        text = l->text();
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        text = e->text();
    else if (auto* c = qobject_cast<QComboBox*>(w))
        text = c->currentText();
    else if (w->isWindow())
        text = w->windowTitle();
    QJsonObject o = entry(QStringLiteral("widget"), QString::fromLatin1(w->metaObject()->className()), text,
                          globalRect(w, w->rect()));
    o.insert(QStringLiteral("name"), w->objectName());
    o.insert(QStringLiteral("window"), window);
    o.insert(QStringLiteral("path"), path);
    o.insert(QStringLiteral("enabled"), w->isEnabled());
    if (!w->toolTip().isEmpty())
        o.insert(QStringLiteral("tip"), w->toolTip());
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable())
        o.insert(QStringLiteral("checked"), b->isChecked());
    if (w->isWindow()) {
        o.insert(QStringLiteral("modal"), w->isModal());
        o.insert(QStringLiteral("active"), w->isActiveWindow());
    }
    out.append(o);

    // Entries inside a widget have no widget of their own, so they borrow its class, name, window
    // and path. `local` must be in the coordinates of `w`.
    auto item = [&](const QString& kind, const QString& itemText, const QRect& local) {
        QJsonObject i = entry(kind, o.value(QStringLiteral("cls")).toString(), itemText, globalRect(w, local));
        i.insert(QStringLiteral("name"), w->objectName());
        i.insert(QStringLiteral("window"), window);
        i.insert(QStringLiteral("path"), path);
        out.append(i);
    };
    if (auto* bar = qobject_cast<QMenuBar*>(w)) {
        for (QAction* a : bar->actions())
            if (a->isVisible())
                item(QStringLiteral("action"), a->text(), bar->actionGeometry(a));
    } else if (auto* menu = qobject_cast<QMenu*>(w)) {
        for (QAction* a : menu->actions())
            if (a->isVisible() && !a->isSeparator())
                item(a->isEnabled() ? QStringLiteral("action") : QStringLiteral("disabled-action"), a->text(),
                     menu->actionGeometry(a));
    } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        for (int i = 0; i < tabs->count(); ++i)
            item(QStringLiteral("tab"), tabs->tabText(i), tabs->tabRect(i));
    } else if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model()) {
        QAbstractItemModel* model = view->model();
        // Counts the rows directly under the view's root, so a tree's nested rows are not listed.
        // The cap bounds the work done on the main thread at each tick: of 2000 rows, the first
        // 500 are looked at.
        const int rows = std::min(model->rowCount(view->rootIndex()), 500);
        for (int r = 0; r < rows; ++r) {
            const QModelIndex index = model->index(r, 0, view->rootIndex());
            // visualRect answers in viewport coordinates, which differ from the view's by its
            // frame and headers; the corner is mapped to `w` below before item() takes it.
            const QRect cell = view->visualRect(index);
            if (cell.isValid() && view->viewport()->rect().intersects(cell))
                item(QStringLiteral("row"), index.data().toString(),
                     QRect(view->viewport()->mapTo(w, cell.topLeft()), cell.size()));
        }
    } else if (auto* grid = qobject_cast<BaseThumbnailView*>(w)) {
        // A copy of the items under the grid's lock: naming the cells draws nothing.
        BaseThumbnailView::ItemArray items;
        {
            std::lock_guard lock(grid->imageArrayMutex());
            items = grid->viewArray();
        }
        for (qint64 i = 0; i < std::min<qint64>(items.size(), 500); ++i) {
            const QRect cell = grid->cellOf(i).toAlignedRect();
            if (w->rect().intersects(cell))
                item(QStringLiteral("cell"), items[i] ? items[i]->fileName() : QString(), cell);
        }
    }
    // A window's own path is empty; for a window of class A holding a B, the B gets "/A" and the
    // B's children "/A/B".
    const QString inner = path + QLatin1Char('/') + QString::fromLatin1(w->metaObject()->className());
    // Child widgets that are windows, such as dialogs, are among the top-level widgets already and
    // would be listed twice.
    for (QObject* child : w->children())
        if (auto* cw = qobject_cast<QWidget*>(child); cw && !cw->isWindow())
            describe(cw, window, inner, out);
}

} // namespace

void KROUiMap::startFromEnvironment()
{
    const QString path = qEnvironmentVariable("LUMORA_UI_MAP");
    if (path.isEmpty())
        return;
    // The constructor makes qApp the parent, which deletes the object at the end; the application
    // must therefore exist before this call.
    new KROUiMap(path);
}

KROUiMap::KROUiMap(const QString& path) : QObject(qApp), path_(path)
{
    connect(&timer_, &QTimer::timeout, this, &KROUiMap::write);
    timer_.start(200);
}

QByteArray KROUiMap::snapshot() const
{
    QJsonArray out;
    // Counts visible windows alone: of three with the second hidden, the others get 0 and 1.
    int window = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        describe(top, window++, QString(), out);
    }
    QJsonObject root{{QStringLiteral("widgets"), out}};
    // Changes with every write: a driver that sees it stand still knows the main thread does.
    root.insert(QStringLiteral("alive"), QString::number(QDateTime::currentMSecsSinceEpoch()));
    if (QWidget* focus = QApplication::focusWidget())
        root.insert(QStringLiteral("focus"), QString::fromLatin1(focus->metaObject()->className()));
    if (QWidget* modal = QApplication::activeModalWidget())
        root.insert(QStringLiteral("modal"), modal->windowTitle());
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

void KROUiMap::write()
{
    const QByteArray now = snapshot();
    // QSaveFile writes to a temporary file and replaces the target at commit(), so a reader finds
    // a whole snapshot, old or new. After a short write there is no commit, and the earlier file
    // stays until the next tick.
    QSaveFile file(path_);
    if (file.open(QIODevice::WriteOnly) && file.write(now) == now.size())
        file.commit();
}

} // namespace lumora
