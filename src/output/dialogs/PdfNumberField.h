#pragma once

#include "foundation/controls/NumberSpinBox.h"
#include "output/dialogs/PdfFormControl.h"

namespace lumora {

// A whole number of the order-form dialog, held within its range; its value is the number as text.
class PdfNumberField : public NumberSpinBox, public PdfFormControl {
    Q_OBJECT
public:
    explicit PdfNumberField(QWidget* parent = nullptr);

    int UIType() const override { return 3; }
    QWidget* widget() override { return this; }
    QString objectId() const override { return _objectId; }
    void setObjectId(const QString& id) override { _objectId = id; }
    QString objectDisplayName() const override { return _objectName; }
    void setObjectDisplayName(const QString& name) { _objectName = name; }
    qint32 tabIndex() const override { return _tabIndex; }
    void setTabIndex(qint32 v) { _tabIndex = v; }

    void setValueString() override { _valueString = QString::number(intValue()); }
    QString getValueString() const override { return _valueString; }

private:
    QString _objectId;
    QString _objectName;
    QString _valueString;
    qint32 _tabIndex = 0;
};

} // namespace lumora
