#include "effects/ChannelMixerSummaryPanel.h"

#include "effects/Channelmixer.h"
#include "platform/Strings.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace lumora {

namespace {

// Fixed geometry: the brackets of the monochrome rows stand this much further left, the room
// of two fields and their separators.
constexpr int kRowHeight = 24;
constexpr int kFieldWidth = 34;
constexpr int kCommaWidth = 7;
constexpr int kFirstFieldX = 62;
constexpr int kMonochromeShift = 82;

QString numberText(double v) { return QLocale::c().toString(v, 'g', 6); }

} // namespace

ChannelMixerSummaryPanel::ChannelMixerSummaryPanel(QWidget* parent) : QWidget(parent)
{
    const char* rowNames[3] = {"STR_MIXSER_RED", "STR_MIXSER_GREEN", "STR_MIXSER_BLUE"};
    for (int row = 0; row < 3; ++row) {
        const int y = 4 + row * kRowHeight;
        rowLabels_[row] = new QLabel(localizedString(QString::fromLatin1(rowNames[row])) + QStringLiteral(" ("), this);
        rowLabels_[row]->setGeometry(0, y, kFirstFieldX - 2, 20);
        rowLabels_[row]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        int x = kFirstFieldX;
        for (int column = 0; column < 3; ++column) {
            auto* field = new QLineEdit(this);
            field->setReadOnly(true);
            field->setAlignment(Qt::AlignRight);
            field->setGeometry(x, y, kFieldWidth, 20);
            colourFields_[row][column] = field;
            x += kFieldWidth;
            if (column < 2) {
                auto* comma = new QLabel(QStringLiteral(","), this);
                comma->setGeometry(x, y, kCommaWidth, 20);
                commas_[row * 2 + column] = comma;
                x += kCommaWidth;
            }
        }
        // The gray row's coefficient for this input stands where the first field is.
        grayFields_[row] = new QLineEdit(this);
        grayFields_[row]->setReadOnly(true);
        grayFields_[row]->setAlignment(Qt::AlignRight);
        grayFields_[row]->setGeometry(kFirstFieldX, y, kFieldWidth, 20);
        grayFields_[row]->hide();
        tojikakko_[row] = new QLabel(QStringLiteral(")"), this);
        tojikakko_[row]->setGeometry(x + 2, y, 10, 20);
    }
    toneColorChangeButton_ = new QPushButton(localizedString(QStringLiteral("STR_EFFECT_CL_MIXER_BTN")), this);
    toneColorChangeButton_->setGeometry(0, 4 + 3 * kRowHeight + 4, 200, 26);
    connect(toneColorChangeButton_, &QPushButton::clicked, this, &ChannelMixerSummaryPanel::channelmixerPanelRequested);
    defaultKakkoX_ = tojikakko_[0]->x();
    setMinimumSize(kFirstFieldX + 3 * kFieldWidth + 2 * kCommaWidth + 16, 4 + 3 * kRowHeight + 36);
}

void ChannelMixerSummaryPanel::setChannelMixerBox(const Channelmixer& m)
{
    const bool mono = m.channelmixerMonochrome;
    const double rows[3][3] = {{m.channelmixerRedR, m.channelmixerRedG, m.channelmixerRedB},
                               {m.channelmixerGreenR, m.channelmixerGreenG, m.channelmixerGreenB},
                               {m.channelmixerBlueR, m.channelmixerBlueG, m.channelmixerBlueB}};
    const double gray[3] = {m.channelmixerGrayR, m.channelmixerGrayG, m.channelmixerGrayB};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            colourFields_[row][column]->setText(numberText(rows[row][column]));
            colourFields_[row][column]->setVisible(!mono);
        }
        grayFields_[row]->setText(numberText(gray[row]));
        grayFields_[row]->setVisible(mono);
        const int x = int(mono ? defaultKakkoX_ - kMonochromeShift : defaultKakkoX_);
        tojikakko_[row]->move(x, tojikakko_[row]->y());
    }
    for (QLabel* comma : commas_)
        comma->setVisible(!mono);
}

} // namespace lumora
