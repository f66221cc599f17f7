#pragma once

#include <QString>

class QWidget;

namespace lumora {

// What the order-form dialog asks of every control it builds from a UI definition: its kind
// (0 label, 1 text, 2 pop-up, 3 number), its id and tab index, and its value as text.
class PdfFormControl {
public:
    virtual ~PdfFormControl() = default;
    virtual int UIType() const = 0;
    virtual QWidget* widget() = 0;
    virtual QString objectId() const = 0;
    virtual void setObjectId(const QString& id) = 0;
    // The name shown in messages (expanded by the dialog); empty for labels.
    virtual QString objectDisplayName() const { return {}; }
    virtual qint32 tabIndex() const { return 0; }
    // Takes the control's current value into its value string.
    virtual void setValueString() = 0;
    virtual QString getValueString() const = 0;
};

} // namespace lumora
