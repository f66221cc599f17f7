/*
 * Puts two buttons in a row and turns their clicks into notifications without a payload, so the
 * view needs no link to the code that answers them.
 */
#include "app/mainwindow/LORTopViewController.h"

#include "platform/NotificationCenter.h"
#include "platform/Strings.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace lumora {

LORTopViewController::LORTopViewController(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LORTopView"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    // The captions are looked up once, here, and stay as they are for the life of the view.
    newBook_ = new QPushButton(localizedString(QStringLiteral("STR_MENU_M_NEW")), this);
    newBook_->setObjectName(QStringLiteral("newBookButton"));
    readBook_ = new QPushButton(localizedString(QStringLiteral("STR_MENU_M_OPEN")), this);
    readBook_->setObjectName(QStringLiteral("readBookButton"));
    layout->addWidget(newBook_);
    layout->addWidget(readBook_);
    // The stretch takes the spare width and keeps both buttons at the row's start.
    layout->addStretch(1);
    connect(newBook_, &QPushButton::clicked, this,
            [] { NotificationCenter::defaultCenter().post(QStringLiteral("NewBook")); });
    connect(readBook_, &QPushButton::clicked, this,
            [] { NotificationCenter::defaultCenter().post(QStringLiteral("ReadBook")); });
}

} // namespace lumora
