/*
 * Paints a single picture as the whole content of a translucent, frameless window. The constructor
 * loads the picture, or draws one when none is found, and takes the window's size from it, so
 * paintEvent can draw it unscaled from the corner. The shared window is built on first use and
 * lives until releaseSharedInstance.
 */
#include "app/windows/KROSplashWindowController.h"

#include "foundation/extensions/ImageExtensions.h"
#include "platform/Strings.h"

#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

#include <memory>

namespace lumora {

namespace {

std::unique_ptr<KROSplashWindowController>& sharedSplash()
{
    static std::unique_ptr<KROSplashWindowController> splash;
    return splash;
}

QImage drawnSplash()
{
    QImage image(480, 300, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the corners outside the rounded rectangle must stay
    // clear.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, image.height());
    g.setColorAt(0, QColor(0x2b, 0x5e, 0xa8));
    g.setColorAt(1, QColor(0x16, 0x31, 0x5c));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0, 0, image.width(), image.height()), 14, 14);
    QFont font = p.font();
    font.setPixelSize(34);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    // The text area is 30 pixels shorter than the picture, so the name is centred at y 135 instead
    // of 150.
    p.drawText(QRectF(0, 0, image.width(), image.height() - 30), Qt::AlignCenter, localizedString(QStringLiteral("CFBundleDisplayName")));
    return image;
}

} // namespace

KROSplashWindowController& KROSplashWindowController::sharedInstance()
{
    auto& shared = sharedSplash();
    if (!shared)
        shared = std::make_unique<KROSplashWindowController>();
    return *shared;
}

void KROSplashWindowController::releaseSharedInstance() { sharedSplash().reset(); }

KROSplashWindowController::KROSplashWindowController(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput)
{
    setObjectName(QStringLiteral("KROSplashWindow"));
    // Lets the clear parts of the picture show what lies behind the window.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    splash_ = ImageExtensions::imageNamed(QStringLiteral("splash"));
    if (splash_.isNull())
        splash_ = drawnSplash();
    // Must come before the move, which takes half of this size off the screen's centre: 240 and
    // 150 for the drawn picture.
    setFixedSize(splash_.size());
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void KROSplashWindowController::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), splash_);
}

} // namespace lumora
