#pragma once

#include <QComboBox>

namespace lumora {

// An editable combo box that selects its whole text after a click.
class KROConboBoxEx : public QComboBox {
    Q_OBJECT
public:
    explicit KROConboBoxEx(QWidget* parent = nullptr);

protected:
    // Clicks land on the inner line edit; the text is selected when the button comes up.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace lumora
