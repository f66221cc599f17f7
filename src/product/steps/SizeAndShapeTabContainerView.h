#pragma once

#include <QStringList>
#include <QWidget>

class QStackedWidget;

namespace lumora {

// The picture tab strip of the size step and, in shape mode, of the book-shape step: up to three
// tabs of 228 x 50 centred along the top edge over a stack of three item views. In size mode
// every drawn tab can be chosen and "SelectBookSizeTab" is posted; in shape mode the tabs are
// "SQUARE", "VERTICAL", "HORIZONTAL" in that order, a shape missing from the names is drawn
// disabled and cannot be chosen, and "SelectBookShapeTab" is posted.
class SizeAndShapeTabContainerView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTabWidth = 228;
    static constexpr int kTabHeight = 50;
    static constexpr int kItemCount = 3;

    explicit SizeAndShapeTabContainerView(QWidget* parent = nullptr);

    void setTabCount(int count);
    int tabCount() const { return tabCount_; }
    void setTabArray(const QStringList& names) { tabArray_ = names; }
    const QStringList& tabArray() const { return tabArray_; }
    void setIsShape(bool isShape) { isShape_ = isShape; }
    bool isShape() const { return isShape_; }

    QRect tabRectAtIndex(int index) const;
    // The index of the first drawn tab containing the point; -1 for none.
    int indexOfTabViewItemAtPoint(const QPoint& point) const;
    QRect contentRect() const;
    // The item view of a tab (its content is the caller's).
    QWidget* itemView(int index) const;
    void selectTabViewItemAtIndex(int index);
    int selectedIndex() const;
    // The picture a tab draws now ("tab_S", ...) and in which state (0 normal, 1 active,
    // 3 disabled); an empty name when it draws nothing.
    QString labelImageName(int index, int* state) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int tabCount_ = 3;
    QStringList tabArray_;
    bool isShape_ = false;
    QStackedWidget* items_ = nullptr;
};

} // namespace lumora
