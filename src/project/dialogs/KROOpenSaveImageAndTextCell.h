#pragma once

#include <QStyledItemDelegate>

namespace lumora {

// The cell of both outline views: the row's icon at 16 x 16 left of its title. A row without an
// icon but with a title is a section heading (a group cell), its title centred vertically. The
// font and colour come from the model (bold folders, greyed rows that cannot be chosen).
class KROOpenSaveImageAndTextCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kImageSide = 16;
    static constexpr int kImageGap = 3;   // beside the image
    static constexpr int kTextShift = 2;  // the text right of the image area

    explicit KROOpenSaveImageAndTextCell(bool editable, QObject* parent = nullptr);

    bool isEditable() const { return _editable; }
    static bool isGroupCell(const QIcon& image, const QString& title);

    // Layout inside a cell frame.
    static QRect imageAreaRect(const QRect& frame);
    static QRect imageRect(const QRect& frame);
    static QRect textRect(const QRect& frame, bool withImage);
    // Where an edited or selected title goes.
    static QRect titleRectForBounds(const QRect& frame, bool withImage);
    static QRect groupTitleRect(const QRect& frame, int textHeight);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    bool _editable = false;
};

} // namespace lumora
