/*
 * Stacks three strips in one column without gaps: a 34-pixel property bar place, the document area
 * and a 28-pixel information bar place. Only the document area has a stretch factor, so it takes
 * up every change of height. Calls about the page and its controller go straight on to the
 * document area.
 */
#include "app/mainwindow/LOROperationViewController.h"

#include "app/mainwindow/LORDocumentMainView.h"
#include "propertybar/AppMenuViewController.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace lumora {

namespace {

QWidget* makeBarPlace(const char* name, int height, QWidget* parent)
{
    auto* place = new QWidget(parent);
    place->setObjectName(QLatin1String(name));
    place->setFixedHeight(height);
    // A plain child widget does not paint its palette's window colour unless it is told to fill
    // its background.
    place->setAutoFillBackground(true);
    QPalette palette = place->palette();
    palette.setColor(QPalette::Window, QColor(0xee, 0xef, 0xf1));
    place->setPalette(palette);
    auto* layout = new QHBoxLayout(place);
    layout->setContentsMargins(0, 0, 0, 0);
    return place;
}

} // namespace

LOROperationViewController::LOROperationViewController(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LOROperationView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    propertyBarPlace_ = makeBarPlace("propertyBarPlace", 34, this);
    // Adding the shared menu view makes it a child of this place, so it can stand in one operation
    // view at a time.
    propertyBarPlace_->layout()->addWidget(&AppMenuViewController::sharedInstance());
    layout->addWidget(propertyBarPlace_);
    documentArea_ = new LORDocumentMainView(this);
    layout->addWidget(documentArea_, 1);
    infoBarPlace_ = makeBarPlace("infoBarPlace", 28, this);
    layout->addWidget(infoBarPlace_);
}

DocumentBaseViewController* LOROperationViewController::documentBaseViewController() const
{
    return documentArea_->documentBaseViewController();
}

void LOROperationViewController::setPageObject(KROPageObject* page) { documentArea_->setPageObject(page); }

} // namespace lumora
