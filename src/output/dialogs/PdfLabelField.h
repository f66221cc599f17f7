#pragma once

#include "output/dialogs/PdfFormControl.h"

#include <QLabel>

namespace lumora {

// A fixed text of the order-form dialog: not editable, not selectable, no frame; it has no value.
class PdfLabelField : public QLabel, public PdfFormControl {
    Q_OBJECT
public:
    explicit PdfLabelField(QWidget* parent = nullptr);

    int UIType() const override { return 0; }
    QWidget* widget() override { return this; }
    QString objectId() const override { return _objectId; }
    void setObjectId(const QString& id) override { _objectId = id; }
    void setValueString() override {}
    QString getValueString() const override { return {}; }

private:
    QString _objectId;
};

} // namespace lumora
