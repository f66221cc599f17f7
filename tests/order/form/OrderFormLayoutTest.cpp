// The order form and the store dialog laid out at the run's scale: no control clipped below its
// smallest size, none overlapping another; pictures of both left for a look.
#include "foundation/controls/MouseOverButton.h"
#include "order/form/InputOrderInnerView.h"
#include "order/form/InputOrderView.h"
#include "order/form/InputOrderWindowController.h"
#include "order/form/OrderFormFixture.h"
#include "order/form/paymentOrderWindowController.h"
#include "order/store/StoresWindowController.h"
#include "support/TestShots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollArea>

namespace lumora::testing {
namespace {

using OrderFormLayout = OrderFormTest;

// QAbstractButton takes in check boxes and radio buttons as well as push buttons.
bool isControl(const QWidget* w)
{
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w)
           || qobject_cast<const QAbstractButton*>(w);
}

// Every visible control of `root` in `root`'s coordinates: smaller than its smallest size, or
// overlapping another.
std::vector<std::string> layoutFaults(QWidget* root)
{
    std::vector<std::pair<const QWidget*, QRect>> controls;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // Visibility is asked relative to `root`, so a control scrolled out of the window still
        // counts, while one inside a hidden section does not.
        if (!w->isVisibleTo(root) || !isControl(w) || w->size().isEmpty())
            continue;
        // Parts of a compound control (the stepper's field) belong to it.
        if (w->parentWidget() && isControl(w->parentWidget()))
            continue;
        // A label that shows just a picture is left out, as its size follows the picture and says
        // nothing about clipped text.
        if (const auto* label = qobject_cast<const QLabel*>(w); label && (label->text().isEmpty() && !label->pixmap().isNull()))
            continue;
        // Controls have different parents, so their rectangles are brought into `root`'s
        // coordinates; without that the overlap test would compare unrelated positions.
        controls.push_back({w, QRect(w->mapTo(root, QPoint(0, 0)), w->size())});
    }
    std::vector<std::string> faults;
    // Names a control in the failure text by its object name, or its class when it has none,
    // followed by up to 20 characters of a label's text.
    auto name = [](const QWidget* w) {
        return (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName()).toStdString()
               + " '" + (qobject_cast<const QLabel*>(w) ? qobject_cast<const QLabel*>(w)->text().left(20).toStdString() : "") + "'";
    };
    for (const auto& [w, rect] : controls) {
        const auto* label = qobject_cast<const QLabel*>(w);
        // A wrapping label can trade width for height, so its hint is no firm lower bound. It
        // skips the size test but still takes part in the overlap test.
        if (!(label && label->wordWrap())) {
            const QSize least = w->minimumSizeHint();
            // One pixel of slack for rounding at fractional scales: a width of 99 passes against a
            // least width of 100, and 98 is reported.
            if (rect.width() + 1 < least.width() || rect.height() + 1 < least.height())
                faults.push_back("clipped " + name(w) + " " + std::to_string(rect.width()) + "x" + std::to_string(rect.height())
                                 + " < " + std::to_string(least.width()) + "x" + std::to_string(least.height()));
        }
    }
    // Starting j after i looks at a pair once. Pairs in which one control contains the other as a
    // child are let through, since a child lies within its parent by design. Controls that merely
    // touch share no pixel and do not intersect.
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j)
            if (controls[i].second.intersects(controls[j].second) && !controls[i].first->isAncestorOf(controls[j].first)
                && !controls[j].first->isAncestorOf(controls[i].first))
                faults.push_back("overlap " + name(controls[i].first) + " / " + name(controls[j].first));
    return faults;
}

TEST_F(OrderFormLayout, FormAndStoreDialogHaveRoomForEveryControl)
{
    // Set before the form is built, so the header is measured with a real total in it.
    setPriceTiers({{1, 2400}, {10, 2200}});
    InputOrderWindowController form;
    form.show();
    // Lets the pending layout work run; before that the controls may not have their final
    // geometry. The same is done after each change below.
    QApplication::processEvents();
    // Comparing with an empty list, not testing for emptiness, makes a failure print the faults
    // themselves.
    EXPECT_EQ(layoutFaults(form.header()), std::vector<std::string>());
    // The whole body, the other address shown.
    form.body()->findChild<QCheckBox*>("postOtherAddressChk")->click();
    QApplication::processEvents();
    EXPECT_EQ(layoutFaults(form.body()), std::vector<std::string>());
    form.grab().save(shotPath("order-form.png"));
    // Grabbing the body itself draws its full height, while the picture above shows just the part
    // the window has in view.
    form.body()->grab().save(shotPath("order-form-body.png"));

    paymentOrderWindowController payment;
    payment.show();
    QApplication::processEvents();
    EXPECT_EQ(layoutFaults(&payment), std::vector<std::string>());
    payment.grab().save(shotPath("order-payment.png"));

    StoresWindowController stores;
    stores.show();
    QApplication::processEvents();
    EXPECT_EQ(layoutFaults(&stores), std::vector<std::string>());
    stores.grab().save(shotPath("order-stores.png"));
}

} // namespace
} // namespace lumora::testing
