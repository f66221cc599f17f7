#pragma once

#include "foundation/controls/NSAsciiTextField.h"

namespace lumora {

// An ASCII field that selects its whole text after a click.
class KROTextFieldEx : public NSAsciiTextField {
    Q_OBJECT
public:
    explicit KROTextFieldEx(QWidget* parent = nullptr);

protected:
    // The click is over when the button comes up; the selection is made then so that the
    // press's own cursor placement does not undo it.
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace lumora
