#pragma once

#include <QWidget>

class QLabel;

namespace lumora {

// The book-information label: a rounded plate (left end, stretched middle, right end) with the
// book's description in grey.
class BookChangeImageView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEndWidth = 10;
    static constexpr int kRightReserve = 24;

    explicit BookChangeImageView(QWidget* parent = nullptr);
    void updateAlbumInfo(const QString& text);
    QLabel* textField() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* text_ = nullptr;
};

} // namespace lumora
