#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace lumora {

class Channelmixer;

// The tone tab's summary of the channel mixer: three rows "(r, g, b)" of the red, green and
// blue output rows, or the gray row's single coefficient per row in monochrome, and the button
// that opens the mixer sub-panel.
class ChannelMixerSummaryPanel : public QWidget {
    Q_OBJECT
public:
    explicit ChannelMixerSummaryPanel(QWidget* parent = nullptr);

    // Hides or shows the fields for the mixer's mode, moves the closing brackets and shows
    // the coefficients.
    void setChannelMixerBox(const Channelmixer& mixer);

    double defaultKakkoX() const { return defaultKakkoX_; }
    QLabel* tojikakko(int i) const { return tojikakko_[i]; }
    QLineEdit* colourField(int row, int column) const { return colourFields_[row][column]; }
    QLineEdit* grayField(int i) const { return grayFields_[i]; }
    QLabel* comma(int i) const { return commas_[i]; }
    QPushButton* toneColorChangeButton() const { return toneColorChangeButton_; }

Q_SIGNALS:
    // The mixer button: opens the sub-panel.
    void channelmixerPanelRequested();

private:
    QLineEdit* colourFields_[3][3] = {};
    QLineEdit* grayFields_[3] = {};
    QLabel* commas_[6] = {};
    QLabel* tojikakko_[3] = {};
    QLabel* rowLabels_[3] = {};
    QPushButton* toneColorChangeButton_ = nullptr;
    double defaultKakkoX_ = 0;
};

} // namespace lumora
