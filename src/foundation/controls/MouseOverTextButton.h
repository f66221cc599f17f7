#pragma once

#include <QWidget>

class QLabel;
class QMenu;

namespace lumora {

class MouseOverButton;

// A MouseOverButton with a one-line caption underneath.
class MouseOverTextButton : public QWidget {
    Q_OBJECT
public:
    explicit MouseOverTextButton(const QRect& frame, QWidget* parent = nullptr);

    MouseOverButton* button() const { return btn_; }
    // The caption label; null until setText().
    QLabel* textLabel() const { return text_; }

    double fontSize() const { return fontSize_; }
    void setFontSize(double size) { fontSize_ = size; }
    // Adds the caption; a caption once added stays as it is.
    void setText(const QString& text);

    QPixmap normalImage() const;
    void setNormalImage(const QPixmap& image);
    QPixmap mouseOverImage() const;
    void setMouseOverImage(const QPixmap& image);
    QPixmap disabledImage() const;
    void setDisabledImage(const QPixmap& image);
    void setEnabled(bool enabled);
    bool isEnabled() const;
    void setContextMenu(QMenu* menu);
    void setTitle(const QString& title);
    QString title() const;
    void setCheckable(bool checkable);
    void setImage(const QPixmap& image);
    void setAlternateImage(const QPixmap& image);
    void setBordered(bool bordered);
    void setState(bool on);

private:
    MouseOverButton* btn_ = nullptr;
    QLabel* text_ = nullptr;
    double fontSize_ = 10.0;
};

} // namespace lumora
