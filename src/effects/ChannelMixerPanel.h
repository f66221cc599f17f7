#pragma once

#include <QDialog>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace lumora {

class Channelmixer;
class ImageEffect;
class KROTextFieldEx;

// The tone tab's modal sub-panel that edits the working record's channel mixer one row at a
// time. It lives as long as the effect panel, so the colour row last used is remembered across
// openings. Ends its run with 1 (OK) or 0 (Cancel).
class ChannelMixerPanel : public QDialog {
    Q_OBJECT
public:
    explicit ChannelMixerPanel(QWidget* parent = nullptr);
    ~ChannelMixerPanel() override;

    // The record whose mixer is edited (not owned).
    void setEffect(ImageEffect* effect) { effect_ = effect; }
    // Ends the editing of the effect panel's own bound controls; false keeps the sub-panel shut.
    void setCommitEffectEditing(std::function<bool()> commit) { commitEffectEditing_ = std::move(commit); }

    void initChannelmixer();
    void setChannelmixerDef(const QString& key, double def);
    const QVariantMap& channelmixerValueDic() const { return channelmixerValueDic_; }

    double channelmixerR() const { return channelmixerR_; }
    double channelmixerG() const { return channelmixerG_; }
    double channelmixerB() const { return channelmixerB_; }
    bool channelmixerMono() const { return channelmixerMono_; }
    // Validated like a typed value, then shown in the controls.
    void setChannelmixerR(const QVariant& v);
    void setChannelmixerG(const QVariant& v);
    void setChannelmixerB(const QVariant& v);
    void setChannelmixerMono(bool mono);

    // Prepares the sub-panel for the record's mixer (steps before the modal run); false when the
    // effect panel's editing could not be ended.
    bool prepareChannelmixerPanel();
    // Action of the tone tab's mixer button: prepares and runs the sub-panel modally.
    int channelmixerPanel();

    void channelmixerChangeChannel();
    void channelmixerChangeValue();
    void ChannelmixerChangeMonochrome();
    void channelmixerOK();
    void channelmixerCancel();

    // Row ids ("red", "green", "blue", "gray") select the mixer row; the pop-up's titles are
    // the localized texts of those ids.
    void setBindChannelmixer(const QString& row);
    bool setTempChannelmixer(const QString& row);

    // Always accepts; may replace the value (0 for none, clamped to the table's range).
    bool validateValue(QVariant* value, const QString& key) const;

    // Ends the editing of the three fields; false when one holds no number (nothing stored).
    bool commitEditing();

    const QString& lastChannel() const { return lastChannel_; }
    int64_t lastChannelIndex() const { return lastChannelIndex_; }
    bool isOpen() const { return tempChannelmixer_ != nullptr; }

    QComboBox* channelPopUp() const { return channelmixerChannelPopUp_; }
    QCheckBox* monochromeCheck() const { return channelmixerMonochromeCheck_; }
    QSlider* slider(int i) const;
    KROTextFieldEx* textField(int i) const;

    void accept() override { channelmixerOK(); }
    void reject() override { channelmixerCancel(); }

Q_SIGNALS:
    // A value or the mode changed: the tone kind goes on and the page is previewed.
    void mixerChanged();
    // Cancel put the old mixer back: preview only.
    void mixerRestored();
    // OK: the preset list's selection is cleared and the summary laid out again.
    void mixerAccepted();

private:
    void fillColourRows();
    void fillGrayRow();
    QString selectedRow() const;
    void showValues();
    void takeSliderValue(int i);

    ImageEffect* effect_ = nullptr;
    std::function<bool()> commitEffectEditing_;

    QLabel* channelmixerChannelLabel_ = nullptr;
    QComboBox* channelmixerChannelPopUp_ = nullptr;
    QLabel* channelmixerRLabel_ = nullptr;
    QLabel* channelmixerGLabel_ = nullptr;
    QLabel* channelmixerBLabel_ = nullptr;
    QSlider* channelmixerRSlider_ = nullptr;
    QSlider* channelmixerGSlider_ = nullptr;
    QSlider* channelmixerBSlider_ = nullptr;
    KROTextFieldEx* channelmixerRText_ = nullptr;
    KROTextFieldEx* channelmixerGText_ = nullptr;
    KROTextFieldEx* channelmixerBText_ = nullptr;
    QPushButton* channelmixerOkButton_ = nullptr;
    QPushButton* channelmixerCancelButton_ = nullptr;
    QCheckBox* channelmixerMonochromeCheck_ = nullptr;

    double channelmixerR_ = 0, channelmixerG_ = 0, channelmixerB_ = 0;
    bool channelmixerMono_ = false;
    QVariantMap channelmixerValueDic_;
    QString lastChannel_;
    std::unique_ptr<Channelmixer> tempChannelmixer_;
    int64_t lastChannelIndex_ = 0;
    bool bound_ = false; // the controls edit the values only while the sub-panel is open
};

} // namespace lumora
