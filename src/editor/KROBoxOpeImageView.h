#pragma once

#include <QImage>
#include <QWidget>

namespace lumora {

// One part of the in-box picture overlay: a picture scaled to the part's frame. Presses go
// through it to the overlay beneath.
class KROBoxOpeImageView : public QWidget {
public:
    explicit KROBoxOpeImageView(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    const QImage& image() const { return _image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage _image;
};

} // namespace lumora
