/*
 * Builds a modal start dialog with four picture buttons, each of them wired to choose with its own
 * code. Every way out in this class ends in done(_retCode): choose stores the clicked code first,
 * while reject and closeEvent pass on the code already held, kClose until a button has been
 * clicked. The captions are painted into the button pictures in memory, once for each look, and a
 * plain grey picture is used when the image parts give none.
 */
#include "app/windows/KROInitialDocOpenWindowController.h"

#include "foundation/controls/MouseOverButton.h"
#include "foundation/extensions/ImageExtensions.h"
#include "platform/StandardFolders.h"
#include "platform/Strings.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>

namespace lumora {

namespace {

constexpr QSize kGuideButtonSize(200, 40);

QString guideImagePath(const char* name)
{
    return StandardFolders::sharedDataFolder() + QStringLiteral("/images/") + QLatin1String(name) +
           QStringLiteral(".png");
}

// The three-part image at the button's size with its title drawn black and centred on it.
QPixmap guideButtonImage(const QSize& size, const char* left, const char* right, const char* center,
                         const QString& title)
{
    QImage image = ImageExtensions::imageCreatedWithSize(size, guideImagePath(left), guideImagePath(right),
                                                         guideImagePath(center));
    // A painter cannot draw on a null image, so the plain one is allocated at the button's size
    // before the title is drawn.
    if (image.isNull()) {
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(236, 236, 236));
    }
    QPainter p(&image);
    p.setPen(Qt::black);
    p.drawText(image.rect(), Qt::AlignCenter, title);
    return QPixmap::fromImage(image);
}

} // namespace

KROInitialDocOpenWindowController::KROInitialDocOpenWindowController(QWidget* parent) : QDialog(parent)
{
    setModal(true);
    // The map must be filled before the first makeButton call, which looks its caption up here; an
    // unknown key would give an empty caption.
    uiContent_ = {
        {QStringLiteral("WindowTitle"), localizedString(QStringLiteral("STR_GUIDE_TITLE"))},
        {QStringLiteral("NewDocTitle"), localizedString(QStringLiteral("STR_GUIDE_NEW"))},
        {QStringLiteral("TemplateTitle"), localizedString(QStringLiteral("STR_GUIDE_TEMPLATE"))},
        {QStringLiteral("OpenDocTitle"), localizedString(QStringLiteral("STR_GUIDE_OPEN"))},
        {QStringLiteral("CloseTitle"), localizedString(QStringLiteral("STR_GUIDE_CLOSE"))},
    };
    setWindowTitle(uiContent_.value(QStringLiteral("WindowTitle")).toString());
    _newDocBtn = makeButton(QStringLiteral("NewDocTitle"), kNewDoc);
    _tmpBtn = makeButton(QStringLiteral("TemplateTitle"), kTemplate);
    _openDocBtn = makeButton(QStringLiteral("OpenDocTitle"), kOpenDoc);
    _closeBtn = makeButton(QStringLiteral("CloseTitle"), kClose);
    _labelNewDoc = new QLabel(localizedString(QStringLiteral("STR_GUIDE_NEW_DESCRIPTION")), this);
    _labelTemplate = new QLabel(localizedString(QStringLiteral("STR_GUIDE_TEMPLATE_DESCRIPTION")), this);
    _labelOpenDoc = new QLabel(localizedString(QStringLiteral("STR_GUIDE_OPEN_DESCRIPTION")), this);
    for (QLabel* label : {_labelNewDoc, _labelTemplate, _labelOpenDoc})
        label->setWordWrap(true);
    // Each of the first three rows pairs a button with its description; the close button sits
    // alone in the fourth, at the right of the description column.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setHorizontalSpacing(16);
    layout->addWidget(_newDocBtn, 0, 0);
    layout->addWidget(_labelNewDoc, 0, 1);
    layout->addWidget(_tmpBtn, 1, 0);
    layout->addWidget(_labelTemplate, 1, 1);
    layout->addWidget(_openDocBtn, 2, 0);
    layout->addWidget(_labelOpenDoc, 2, 1);
    layout->addWidget(_closeBtn, 3, 1, Qt::AlignRight);
    _retCode = kClose;
}

KROInitialDocOpenWindowController::~KROInitialDocOpenWindowController() = default;

MouseOverButton* KROInitialDocOpenWindowController::makeButton(const QString& titleKey, int code)
{
    auto* button = new MouseOverButton(QRect(QPoint(0, 0), kGuideButtonSize), this);
    // The pictures are made for exactly this size, so the layout must not stretch the button.
    button->setFixedSize(kGuideButtonSize);
    const QString title = uiContent_.value(titleKey).toString();
    button->setText(title);
    const QPixmap normal = guideButtonImage(kGuideButtonSize, "subwin_btn_left", "subwin_btn_right", "subwin_btn", title);
    button->setNormalImage(normal);
    button->setImage(normal);
    // The file names tell the looks apart: no suffix for the normal picture, "_pus" for the
    // alternate one and "_ovr" for the mouse-over one.
    button->setAlternateImage(
        guideButtonImage(kGuideButtonSize, "subwin_btn_left_pus", "subwin_btn_right_pus", "subwin_btn_pus", title));
    button->setMouseOverImage(
        guideButtonImage(kGuideButtonSize, "subwin_btn_left_ovr", "subwin_btn_right_ovr", "subwin_btn_ovr", title));
    // The code is captured by value, since the parameter is gone by the time of a click.
    connect(button, &QAbstractButton::clicked, this, [this, code] { choose(code); });
    return button;
}

void KROInitialDocOpenWindowController::choose(int code)
{
    // Stored before done, so retCode already gives the new choice to whatever reacts to the
    // dialog's finished signal.
    _retCode = code;
    done(_retCode);
}

// Escape arrives here. Passing the stored code keeps the result of the run and retCode equal.
void KROInitialDocOpenWindowController::reject() { done(_retCode); }

void KROInitialDocOpenWindowController::closeEvent(QCloseEvent* event)
{
    event->accept();
    // QDialog's own closeEvent is not called, so the modal run has to be ended here.
    done(_retCode);
}

} // namespace lumora
