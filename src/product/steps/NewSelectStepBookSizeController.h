#pragma once

#include "platform/NotificationCenter.h"

#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <vector>

class QLabel;

namespace lumora {

class MouseOverButton;
class ProductSelectionHost;
class SizeAndShapeTabContainerView;

// One size list of the size step: a centred row of size buttons over the shape's background.
// A button reports its size code with "NextPageView".
class SizeStepController : public QWidget {
    Q_OBJECT
public:
    explicit SizeStepController(QWidget* parent = nullptr);

    void createControls(const QVariantMap& list, const QString& shapeKey);
    // `templateSizes` null: every size can be chosen; else only those it lists (the others are
    // shown disabled).
    void createControls(const QVariantMap& list, const QString& shapeKey, const QStringList* templateSizes);
    void buttonActions(int tag);
    void releaseButtons();
    void setTabIndex(int index) { tabIndex_ = index; }
    int tabIndex() const { return tabIndex_; }
    const std::vector<MouseOverButton*>& buttons() const { return buttons_; }
    const QStringList& buttonsInfoArray() const { return buttonsInfoArray_; }
    QLabel* backgroundView() const { return bgView_; }

private:
    int tabIndex_ = 0;
    QStringList buttonsInfoArray_;
    std::vector<MouseOverButton*> buttons_;
    QLabel* bgView_ = nullptr;
};

// The size step: the sizes of the chosen book type per shape, a strip of shape tabs when the
// type has more than one shape, and under the selected tab its size list. On the template route
// only the chosen shape's list is shown and only the template's sizes can be chosen.
class NewSelectStepBookSizeController : public QWidget {
    Q_OBJECT
public:
    explicit NewSelectStepBookSizeController(ProductSelectionHost* host, QWidget* parent = nullptr);

    bool readBookSizeXML(const QString& bookType, const QString& bookShape);
    void setBookType(const QString& bookType);
    void setTemplateInfo(const QString& bookType, const QString& bookShape, const QVariantMap& bookSizeDict);
    int tabCount() const;

    const QVariantMap& sizeDict() const { return sizeDict_; }
    SizeAndShapeTabContainerView* tabView() const { return tabSizeView_; }
    SizeStepController* sizeList(int index) const { return sizeCtrls_[index]; }
    bool hasBackground() const;

private:
    void changeTabNotify(const Notification& notification);
    QVariantMap shapeList(int index) const;

    ProductSelectionHost* host_;
    QVariantMap sizeDict_;
    SizeAndShapeTabContainerView* tabSizeView_ = nullptr;
    SizeStepController* sizeCtrls_[3] = {};
    QLabel* bgImageView_ = nullptr;
    ObserverHandle tabObserver_;
};

} // namespace lumora
