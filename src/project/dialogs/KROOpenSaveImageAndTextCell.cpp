/*
 * Paints the rows of an outline view as an optional icon followed by one line of text, with a
 * separate layout for headings. The static rect helpers do all the geometry from the row's frame,
 * and paint combines them with the icon, title and colour read from the model index. sizeHint
 * reserves room using the same constants, so a change to the layout has to be made in both places.
 * Nothing is cached between calls; the only state is the flag that decides whether a row may open
 * an editor.
 */
#include "project/dialogs/KROOpenSaveImageAndTextCell.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace lumora {

KROOpenSaveImageAndTextCell::KROOpenSaveImageAndTextCell(bool editable, QObject* parent)
    : QStyledItemDelegate(parent), _editable(editable)
{
}

bool KROOpenSaveImageAndTextCell::isGroupCell(const QIcon& image, const QString& title)
{
    // A heading is recognised only by having a title and no icon, so an ordinary row whose icon is
    // null is laid out as a heading too.
    return image.isNull() && !title.isEmpty();
}

QRect KROOpenSaveImageAndTextCell::imageAreaRect(const QRect& frame)
{
    return QRect(frame.x(), frame.y(), kImageSide + kImageGap, frame.height());
}

QRect KROOpenSaveImageAndTextCell::imageRect(const QRect& frame)
{
    const QRect area = imageAreaRect(frame);
    // The row's spare height also pushes the icon right, rounded up: a row 3 pixels taller than
    // the icon gives 2 here but 1 for the top offset below, where integer division drops the half.
    const int x = area.x() + kImageGap + int(std::ceil((frame.height() - kImageSide) / 2.0));
    // Centred in the row: item-view rows carry no spacing above them to make up for a raised image.
    return QRect(x, area.y() + (frame.height() - kImageSide) / 2, kImageSide, kImageSide);
}

QRect KROOpenSaveImageAndTextCell::textRect(const QRect& frame, bool withImage)
{
    QRect text = frame;
    // setLeft keeps the right edge, so the width shrinks by the space given to the icon.
    if (withImage)
        text.setLeft(frame.x() + kImageSide + kImageGap);
    return text.translated(kTextShift, 0);
}

QRect KROOpenSaveImageAndTextCell::titleRectForBounds(const QRect& frame, bool withImage)
{
    const QRect text = textRect(frame, withImage);
    return QRect(text.x() + 2, text.y() + 2, text.width(), text.height() - 4);
}

QRect KROOpenSaveImageAndTextCell::groupTitleRect(const QRect& frame, int textHeight)
{
    // Rounding down keeps the result at least as tall as the text: a 20-pixel row with 15-pixel
    // text gets inset 2 and height 16. Text taller than the row gives a negative inset, which
    // grows the rect instead: 10 and 13 give -2 and height 14.
    const int inset = int(std::floor((frame.height() - textHeight) / 2.0));
    return frame.adjusted(0, inset, 0, -inset);
}

void KROOpenSaveImageAndTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QIcon image = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    const QString title = index.data(Qt::DisplayRole).toString();
    const QRect frame = opt.rect;

    // The selection background, drawn as the style draws it under a row.
    QStyleOptionViewItem background(opt);
    // Text and icon are removed from the copy so that the style paints only the background;
    // otherwise both would appear twice.
    background.text.clear();
    background.icon = QIcon();
    background.features &= ~QStyleOptionViewItem::HasDecoration;
    const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, opt.widget);

    // Comes after the background, so an empty row still shows its selection.
    if (image.isNull() && title.isEmpty())
        return;
    painter->save();
    painter->setFont(opt.font);
    QColor color = opt.palette.color(QPalette::Text);
    if (const QVariant fg = index.data(Qt::ForegroundRole); fg.canConvert<QBrush>())
        color = qvariant_cast<QBrush>(fg).color();
    // Checked last, so that the highlight colour overrides the model's own colour on a selected
    // row.
    if (opt.state.testFlag(QStyle::State_Selected))
        color = opt.palette.color(QPalette::HighlightedText);
    painter->setPen(color);
    const QFontMetrics metrics(opt.font);
    if (isGroupCell(image, title)) {
        const QRect r = groupTitleRect(frame, metrics.height()).translated(kTextShift, 0);
        painter->drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          metrics.elidedText(title, Qt::ElideRight, r.width()));
    } else {
        // The pixmap is requested at the device's pixel ratio to stay sharp on high-density
        // screens.
        if (!image.isNull())
            painter->drawPixmap(imageRect(frame),
                                image.pixmap(QSize(kImageSide, kImageSide), painter->device()->devicePixelRatioF()));
        const QRect r = textRect(frame, !image.isNull());
        painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          metrics.elidedText(title, Qt::ElideRight, r.width()));
    }
    painter->restore();
}

QSize KROOpenSaveImageAndTextCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QFontMetrics metrics(opt.font);
    const QIcon image = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    const int width = metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 2 * kTextShift +
                      (image.isNull() ? kImageGap : kImageSide + kImageGap);
    // The taller of icon and font decides, plus 2 pixels: a 20-pixel font needs at least 22.
    return QSize(width, std::max(kImageSide + 2, metrics.height() + 2));
}

QWidget* KROOpenSaveImageAndTextCell::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                                   const QModelIndex& index) const
{
    // A null editor keeps the view from starting an edit, even where the model marks the item
    // editable.
    if (!_editable)
        return nullptr;
    return QStyledItemDelegate::createEditor(parent, option, index);
}

} // namespace lumora
