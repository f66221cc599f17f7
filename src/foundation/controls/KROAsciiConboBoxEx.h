#pragma once

#include "foundation/controls/NSAsciiCombobox.h"

namespace lumora {

// An ASCII combo box that selects its whole text after a click.
class KROAsciiConboBoxEx : public NSAsciiCombobox {
    Q_OBJECT
public:
    explicit KROAsciiConboBoxEx(QWidget* parent = nullptr);

protected:
    // Clicks land on the inner line edit; the text is selected when the button comes up.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace lumora
