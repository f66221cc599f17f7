// Every geometry field of every pane shows its whole value: a spread's lengths of three digits
// and a sign, an angle, a magnification.
#include "PropertyBarTestSupport.h"

#include <QStyle>
#include <QStyleOptionFrame>

using namespace lumora;
using namespace lumora::testing;
using F = LORBaseMenuView;

namespace {

class FieldWidth : public PropertyBarTest {};

// The room a line edit leaves for its text.
int textRoom(MenuTextField* field)
{
    QStyleOptionFrame option;
    option.initFrom(field);
    option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
    return field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field).width() - 4;
}

TEST_F(FieldWidth, LongValuesAreNotClipped)
{
    // A spread of 5316 x 3744 pixels at 300 dpi (450 mm wide), the object far right, turned.
    const QVariantMap extra{{QStringLiteral("AppMenuAngle"), -123.4}, {QStringLiteral("AppMenuMagni"), 1234.5}};
    for (qint64 kind : {0, 1, 3, 4, 5, 6, 7}) {
        QVariantMap r = report(kind, QRectF(-12340, 288880, 444440, 123450), extra, {5316, 3744}, 300);
        post(r);
        for (F::Field f : {F::kX, F::kY, F::kW, F::kH, F::kC, F::kM}) {
            MenuTextField* edit = field(f);
            if (!edit || edit->text().isEmpty())
                continue;
            EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), textRoom(edit))
                << "kind " << kind << " field " << f << ": " << edit->text().toStdString();
        }
    }
}

} // namespace
