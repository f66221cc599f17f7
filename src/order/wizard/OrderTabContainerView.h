#pragma once

#include <QWidget>

class QStackedWidget;

namespace lumora {

// The book tab strip of the wizard's first step: one picture per book ("book1" to "book5", the
// "_on" picture for the selected book) side by side from the left edge, wrapping into further
// rows, above a grey-framed page area. Only the first `tabCount` tabs are drawn and clickable,
// so the pages of books not in the order stay out of reach; selecting a tab outside them is
// refused, so the strip never shows no page at all.
class OrderTabContainerView : public QWidget {
    Q_OBJECT
public:
    explicit OrderTabContainerView(QWidget* parent = nullptr);

    // Pages, in tab order; the strip owns them.
    void addTabViewItem(QWidget* page);
    int numberOfTabViewItems() const;
    QWidget* tabViewItemAtIndex(int index) const;

    qint64 tabCount() const { return _tabCount; }
    // Clamped to 1 .. the number of pages; a selection beyond it moves to the last tab drawn.
    void setTabCount(qint64 count);

    // False (and nothing changes) for an index outside the tabs drawn.
    bool selectTabViewItemAtIndex(int index);
    int indexOfSelectedTabViewItem() const;

    // The first tab drawn whose rectangle holds the point; -1 when none does.
    int indexOfTabViewItemAtPoint(const QPoint& point) const;
    QWidget* tabViewItemAtPoint(const QPoint& point) const;
    QRect tabRectAtIndex(int index) const;
    QRect contentRect() const;
    // The size of every tab: that of "book1_on".
    QSize sizeOfLabel() const;

Q_SIGNALS:
    void selectionChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void drawTab(class QPainter& painter) const;

    qint64 _tabCount = 1;
    QStackedWidget* pages_ = nullptr;
};

} // namespace lumora
