#pragma once

#include "foundation/controls/KROTextFieldEx.h"

namespace lumora {

// The property bar's numeric field: at most `limit` digits, and Return posts "TEXTFIELDENTER"
// (object: the field) instead of ending the editing the usual way.
class MenuTextField : public KROTextFieldEx {
    Q_OBJECT
public:
    explicit MenuTextField(QWidget* parent = nullptr);

    void setLimit(qint64 limit) { limit_ = limit; }
    qint64 getLimit() const { return limit_; }
    // The count of digits of a number being typed (see the walk in the source).
    static qint64 getDigitFromInput(const QString& input);

    void textDidChange();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    qint64 limit_ = 0;
    QString oldString_;
};

} // namespace lumora
