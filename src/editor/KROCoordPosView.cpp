/*
 * Paints one line of text and sizes the widget to fit it, so the window round it can adopt the
 * size that drawRectData returns.
 */
#include "editor/KROCoordPosView.h"

#include <QFontMetrics>
#include <QPainter>

namespace lumora {

namespace {
constexpr int kCoordTextPadding = 5;
}

KROCoordPosView::KROCoordPosView(QWidget* parent) : QWidget(parent) {}

void KROCoordPosView::drawPointData(const std::optional<QString>& text) { drawRectData(text); }

QSize KROCoordPosView::drawRectData(const std::optional<QString>& text)
{
    // With no text the widget clears its line but keeps its old size; only the returned size is
    // zero.
    if (!text) {
        _text.clear();
        update();
        return QSize(0, 0);
    }
    _text = *text;
    const QSize textSize = QFontMetrics(font()).size(Qt::TextSingleLine, _text);
    const QSize newSize(textSize.width() + kCoordTextPadding, textSize.height() + kCoordTextPadding);
    resize(newSize);
    update();
    return newSize;
}

void KROCoordPosView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawText(QPoint(2, 2 + QFontMetrics(font()).ascent()), _text);
}

} // namespace lumora
