#include "foundation/controls/AlertTitleWidth.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSpacerItem>

#include <algorithm>

namespace lumora {

namespace {

// Room a title bar takes besides its text: the window's icon and its buttons.
constexpr int kTitleBarControls = 140;
// Never narrower than this, so short titles keep the usual shape.
constexpr int kMinimumWidth = 380;
constexpr const char* kFittedProperty = "lumoraTitleFitted";

// Every box, however it was made, gets its title's width just before it lays itself out for
// showing (its show event is where it fixes its size).
class FitOnShow : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(watched))
                AlertTitleWidth::fitTitle(*box);
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int AlertTitleWidth::widthForTitle(const QMessageBox& box)
{
    // Title bars draw in bold, wider than the box's own font.
    QFont font = box.font();
    font.setBold(true);
    const int needed = QFontMetrics(font).horizontalAdvance(box.windowTitle()) + kTitleBarControls;
    int limit = needed;
    if (const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen())
        limit = screen->availableGeometry().width() * 9 / 10;
    return std::max(kMinimumWidth, std::min(needed, limit));
}

void AlertTitleWidth::fitTitle(QMessageBox& box)
{
    // The box lays its contents out in a grid; a spacer across it sets the width it asks for.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid || box.property(kFittedProperty).toBool())
        return;
    box.setProperty(kFittedProperty, true);
    grid->addItem(new QSpacerItem(widthForTitle(box), 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace lumora

namespace lumora {

void AlertTitleWidth::fitEveryBoxWhenShown()
{
    static QPointer<QObject> installed;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || installed)
        return;
    installed = new FitOnShow(app);
    app->installEventFilter(installed);
}

} // namespace lumora
