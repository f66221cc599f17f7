// Connections that wait for the property bar, the tab menus and materials and the product choice
// (the order road is connected in KROAppllicationDelegateDocument.cpp). Each answers "not available yet" until its library lands; whoever connects one
// replaces its entry here with the real connection, so what is still missing stays in one place.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/mainwindow/LORMainWindowController.h"
#include "foundation/utils/KROUtilsPaths.h"

namespace lumora {

// --- property bar ---

QString KROAppllicationDelegate::tooltipsString(const QVariantMap&) const { return {}; }

// Until the bar exists a new text or shape takes the bar's first settings: a black text of the
// default font, a black rectangle of a 1-point line; the colour tool paints white.
QVariantMap KROAppllicationDelegate::propertyBarDataInfo() const
{
    const QVariantMap black{{QStringLiteral("red"), 0}, {QStringLiteral("green"), 0}, {QStringLiteral("blue"), 0}};
    switch (currentToolMode()) {
    case 6:
        return {{QStringLiteral("AppMenuObjType"), 5},
                {QStringLiteral("AppMenuFontSize"), 14.0},
                {QStringLiteral("AppMenuColorRGB"), black}};
    case 7:
        return {{QStringLiteral("AppMenuObjType"), 3},
                {QStringLiteral("AppMenuLineWidth"), 1.0},
                {QStringLiteral("AppMenuColorRGB"), black}};
    case 8:
        return {{QStringLiteral("AppMenuObjType"), 8},
                {QStringLiteral("AppMenuColorRGB"),
                 QVariantMap{{QStringLiteral("red"), 255}, {QStringLiteral("green"), 255}, {QStringLiteral("blue"), 255}}}};
    default:
        return {};
    }
}

void KROAppllicationDelegate::resetPropertyBar() {}

// --- tab menus and materials ---

bool KROAppllicationDelegate::downloadActualData(const QVariant&) { return false; }

void KROAppllicationDelegate::installPendingDocumentHooks()
{
    // Tab menus: nothing is dragged from them; the page-deletion window is not there to choose.
    docHooks_.isTabDraggingObject = [] { return false; };
    docHooks_.runPageDelete = [](qint64, const QVariantList&, QVariantList*) { return 0; };

    // Product choice: for a new book its stand-in opens one of the sample product at once and is
    // gone; its top step (after Close or Home) leaves the main window without a book, from which
    // New, Open and Check for Updates go on. A product change offers nothing.
    docHooks_.runProductSelection = [this](int screenType) {
        productSelectionOpen_ = false;
        if (screenType == 4) {
            if (mainWindowCtrl_)
                mainWindowCtrl_->show();
            return;
        }
        // A new book of the sample product, through the road the window's choice takes.
        if (sampleBookDefinition().isEmpty() || !createOrOpenBook({{QStringLiteral("NewOpenMode"), 0}}))
            KROUtilsPaths::writeKROLog(QStringLiteral("No sample book definition could be opened"));
        if (mainWindowCtrl_)
            mainWindowCtrl_->show();
    };
    docHooks_.isProductSelectionAtTop = [this] { return isNewSelStepTopDialog_; };
    docHooks_.runChangeBookSelect = [](int) { return ChangeBookResult{}; };
}

} // namespace lumora
