#pragma once

#include <QWidget>

#include <optional>

namespace lumora {

// The one line of text of the coordinate display window.
class KROCoordPosView : public QWidget {
public:
    explicit KROCoordPosView(QWidget* parent = nullptr);

    QString text() const { return _text; }
    // Replaces the text; with a text the view takes the text's size plus 5 each way.
    void drawPointData(const std::optional<QString>& text);
    // As drawPointData; answers the new size, zero when no text was given.
    QSize drawRectData(const std::optional<QString>& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
};

} // namespace lumora
