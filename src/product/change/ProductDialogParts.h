#pragma once

class QLabel;
class QObject;
class QRect;
class QWidget;

namespace lumora {

class MouseOverButton;

// Parts the product dialogs share: the back button ("subwin_back_btn", a bordered Cancel when
// its pictures are missing) and the blue link label whose clicks `filter` receives.
MouseOverButton* makeProductBackButton(const QRect& geometry, QWidget* parent);
QLabel* makeProductLinkLabel(const QRect& geometry, QObject* filter, QWidget* parent);

} // namespace lumora
