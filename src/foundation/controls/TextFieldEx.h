#pragma once

#include <QLabel>

#include <limits>

namespace lumora {

// A label that never grows wider than its maximum width. Made with a frame, the maximum is that
// frame's width; made without one, there is no maximum until setMaxWidth().
class TextFieldEx : public QLabel {
    Q_OBJECT
public:
    explicit TextFieldEx(QWidget* parent = nullptr);
    TextFieldEx(const QRect& frame, QWidget* parent = nullptr);

    void setMaxWidth(double maxWidth) { maxWidth_ = maxWidth; }
    double maxWidth() const { return maxWidth_; }
    // Sets the geometry with the width cut to the maximum width.
    void setFrame(const QRect& frame);
    // The size of the text in the label's font; zero for an empty text.
    QSizeF getTextSize() const;

private:
    double maxWidth_ = std::numeric_limits<double>::max();
};

} // namespace lumora
