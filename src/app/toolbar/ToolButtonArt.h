#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace lumora {

// The tool bar's pictures, drawn by the program: a pictogram above its short name for each tool
// button, the order button and the bar's background. States: "" normal, "_ovr" pointer over,
// "_pus" pressed, "_dis" disabled.
struct ToolButtonArt {
    static constexpr int kButtonSize = 54;
    // The button picture of `imagePart` ("undo", "select", ...) with the label text `label`.
    static QImage buttonImage(const QString& imagePart, const QString& label, const QString& state);
    static QImage orderButtonImage(const QSize& size, const QString& state);
    static QImage backgroundImage(const QSize& size);
    // Small navigation and fit pictograms of the information bar ("prev", "next", "fit").
    static QImage infoButtonImage(const QString& kind, const QSize& size, const QString& state);
};

} // namespace lumora
