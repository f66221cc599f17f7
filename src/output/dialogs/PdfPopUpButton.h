#pragma once

#include "output/dialogs/PdfFormControl.h"

#include <QComboBox>
#include <QVariantList>

namespace lumora {

// A choice of the order-form dialog. Each option is a map {"val", "refresh", "disp"}; the
// value is the "val" of the selected option. "refresh" names a UI definition to rebuild from.
class PdfPopUpButton : public QComboBox, public PdfFormControl {
    Q_OBJECT
public:
    explicit PdfPopUpButton(QWidget* parent = nullptr);

    int UIType() const override { return 2; }
    QWidget* widget() override { return this; }
    QString objectId() const override { return _objectId; }
    void setObjectId(const QString& id) override { _objectId = id; }
    QString objectDisplayName() const override { return _objectName; }
    void setObjectDisplayName(const QString& name) { _objectName = name; }
    QString omitaction() const { return _omitaction; }
    void setOmitaction(const QString& v) { _omitaction = v; }
    qint32 tabIndex() const override { return _tabIndex; }
    void setTabIndex(qint32 v) { _tabIndex = v; }
    const QVariantList& optionArray() const { return _optionArray; }
    // Keeps the list and shows each option's "disp" in order.
    void setOptionArray(const QVariantList& options);
    QVariantMap selectedOption() const;

    void setValueString() override;
    QString getValueString() const override { return _valueString; }

private:
    QVariantList _optionArray;
    QString _objectId;
    QString _objectName;
    QString _omitaction;
    QString _valueString;
    qint32 _tabIndex = 0;
};

} // namespace lumora
