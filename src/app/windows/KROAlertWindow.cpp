/*
 * Collects an alert's texts first and builds the widgets from them later, when loadWindow is
 * called directly or by runModal. The build happens once, so texts set after it do not reach the
 * widgets. The buttons call virtual slots, which lets a subclass decide what a click does. The
 * slots here end the modal run with 1 or 0, and runModal hands that number to its caller.
 */
#include "app/windows/KROAlertWindow.h"

#include "platform/Strings.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace lumora {

KROAlertWindow::KROAlertWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("KROAlertWindow"));
    setModal(true);
}

void KROAlertWindow::setCheckBoxPreset(bool withCheckBox)
{
    // Null, not merely empty, is the mark for "no check box" that loadWindow looks for.
    _checkboxTitleString = withCheckBox ? localizedString(QStringLiteral("STR_FILE_SAVE_NO_DISPLAY_CHECK")) : QString();
}

// Overwrites the title, both captions, the guidance and the check box text, so a caller's own
// texts must be set after a preset.
void KROAlertWindow::setPresetTexts(const char* guidanceKey, bool withCheckBox, const QString& folder)
{
    _windowTitleString = localizedString(QStringLiteral("STR_FILE_WARNING_SAME_DIR_TITLE"));
    _okButtonTitleString = localizedString(QStringLiteral("STR_FILE_WARNING_SAME_DIR_OK"));
    _cancelButtonTitleString = localizedString(QStringLiteral("STR_FILE_WARNING_SAME_DIR_CANCEL"));
    QString guidance = localizedString(QLatin1String(guidanceKey));
    // A null folder leaves the text as it is; an empty one that is not null would still replace
    // "%@", with nothing.
    if (!folder.isNull())
        guidance.replace(QStringLiteral("%@"), folder);
    _guidanceString = guidance;
    setCheckBoxPreset(withCheckBox);
}

void KROAlertWindow::setPresetControllWithCheckBox(int index, bool withCheckBox)
{
    static const char* const kGuidance[] = {
        "STR_FILE_WARNING_SAME_DIR_FOR_BOOK_DIVIDE_SAVE", "STR_FILE_WARNING_SAME_DIR_FOR_PAGE_DIVIDE_SAVE",
        "STR_FILE_WARNING_SAME_DIR_FOR_BOOK_LINK_SAVE",   "STR_FILE_WARNING_SAME_DIR_FOR_PAGE_LINK_SAVE",
        "STR_FILE_WARNING_SAME_DIR_FOR_BOOK_ONE_SAVE",    "STR_FILE_WARNING_SAME_DIR_FOR_PAGE_ONE_SAVE"};
    // The bound must follow the table's length. Even indexes pick the book texts and odd ones the
    // page texts: 2 gives BOOK_LINK_SAVE, 3 gives PAGE_LINK_SAVE.
    if (index >= 0 && index < 6)
        setPresetTexts(kGuidance[index], withCheckBox, QString());
    else
        setCheckBoxPreset(withCheckBox);
}

void KROAlertWindow::setPresetControllWithFilePath(int index, const QString& filePath, bool withCheckBox)
{
    static const char* const kGuidance[] = {
        "STR_FILE_WARNING_SAME_DIR_FOR_BOOK_CREATE", "STR_FILE_WARNING_SAME_DIR_FOR_PAGE_CREATE",
        "STR_FILE_WARNING_SAME_DIR_FOR_BOOK_CREATE_LINK", "STR_FILE_WARNING_SAME_DIR_FOR_PAGE_CREATE_LINK"};
    // absolutePath drops the last component, so "/a/b/c" names the folder "/a/b". A relative path
    // is resolved against the current directory first.
    if (index >= 0 && index < 4)
        setPresetTexts(kGuidance[index], withCheckBox, QFileInfo(filePath).absolutePath());
    else
        setCheckBoxPreset(withCheckBox);
}

void KROAlertWindow::loadWindow()
{
    // A second pass would add a second set of widgets and connections.
    if (loaded_)
        return;
    loaded_ = true;
    setWindowTitle(QString());
    auto* layout = new QVBoxLayout(this);
    _titleLabel = new QLabel(this);
    _titleLabel->setObjectName(QStringLiteral("titleLabel"));
    if (!_windowTitleString.isEmpty()) {
        QFont bold = _titleLabel->font();
        bold.setBold(true);
        _titleLabel->setFont(bold);
        _titleLabel->setText(_windowTitleString);
    }
    layout->addWidget(_titleLabel);
    _guidanceLabel = new QLabel(_guidanceString, this);
    _guidanceLabel->setObjectName(QStringLiteral("guidanceLabel"));
    _guidanceLabel->setWordWrap(true);
    QFont small = _guidanceLabel->font();
    // Two points smaller than the default but never below 6: 9 gives 7, and 7 gives 6. A font
    // sized in pixels reports -1 and also ends at 6.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() - 2));
    _guidanceLabel->setFont(small);
    layout->addWidget(_guidanceLabel);
    // Made even when it stays hidden, so setCheckboxButton and checkboxButton work the same in
    // both cases.
    _checkboxButton = new QCheckBox(_checkboxTitleString, this);
    _checkboxButton->setObjectName(QStringLiteral("checkboxButton"));
    _checkboxButton->setVisible(!_checkboxTitleString.isNull());
    if (_checkboxTitleString.isNull())
        _checkboxButton->hide();
    layout->addWidget(_checkboxButton);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    _cancelButton = new QPushButton(_cancelButtonTitleString.isEmpty() ? localizedString(QStringLiteral("STR_COMMON_CANCEL_BTN"))
                                                                       : _cancelButtonTitleString, this);
    _okButton = new QPushButton(_okButtonTitleString.isEmpty() ? localizedString(QStringLiteral("STR_COMMON_OK_BTN"))
                                                               : _okButtonTitleString, this);
    // Return is the OK button's, whichever button has the focus: the other is never taken as
    // the default.
    _cancelButton->setAutoDefault(false);
    _okButton->setAutoDefault(true);
    _okButton->setDefault(true);
    buttons->addWidget(_cancelButton);
    buttons->addWidget(_okButton);
    layout->addLayout(buttons);
    // The slots are virtual, so a click reaches a subclass's override through these same
    // connections.
    connect(_okButton, &QPushButton::clicked, this, &KROAlertWindow::onOKButton);
    connect(_cancelButton, &QPushButton::clicked, this, &KROAlertWindow::onCancelButton);
}

// Before loadWindow there is no check box, and the call is dropped without being remembered.
void KROAlertWindow::setCheckboxButton(bool checked)
{
    if (_checkboxButton)
        _checkboxButton->setChecked(checked);
}

bool KROAlertWindow::checkboxButton() const { return _checkboxButton && _checkboxButton->isChecked(); }

int KROAlertWindow::runModal()
{
    loadWindow();
    // The size must be settled before the centring below, which works from the window's geometry.
    adjustSize();
    // Over the window it is about when it has one, else in the middle of the screen.
    const QWidget* anchor = parentWidget() ? parentWidget()->window() : nullptr;
    // The anchor counts only while it is visible. With no screen either, the rectangle is invalid
    // and the window is not moved.
    const QRect area = anchor && anchor->isVisible() ? anchor->frameGeometry()
                       : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect();
    if (area.isValid()) {
        QRect frame = geometry();
        frame.moveCenter(area.center());
        move(frame.topLeft());
    }
    _okButton->setFocus();
    // Any result other than 1 counts as Cancel, including the 0 that Escape gives through
    // QDialog's reject.
    return exec() == 1 ? 1 : 0;
}

void KROAlertWindow::onOKButton()
{
    hide();
    done(1);
}

void KROAlertWindow::onCancelButton()
{
    hide();
    done(0);
}

} // namespace lumora
