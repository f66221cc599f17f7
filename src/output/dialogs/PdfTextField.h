#pragma once

#include "output/dialogs/PdfFormControl.h"

#include <QLineEdit>

namespace lumora {

// An entry of the order-form dialog with its limits: a character rule ("allow" or "deny" a set
// of characters, the set given as text or, with the type "BINARY", as hexadecimal byte pairs),
// a maximum length, a list of allowed beginnings and an omit action ("CRITICAL", "WARNING").
class PdfTextField : public QLineEdit, public PdfFormControl {
    Q_OBJECT
public:
    explicit PdfTextField(QWidget* parent = nullptr);

    int UIType() const override { return 1; }
    QWidget* widget() override { return this; }
    QString objectId() const override { return _objectId; }
    void setObjectId(const QString& id) override { _objectId = id; }
    QString objectDisplayName() const override { return _objectName; }
    void setObjectDisplayName(const QString& name) { _objectName = name; }
    QString omitaction() const { return _omitaction; }
    void setOmitaction(const QString& v) { _omitaction = v; }
    QString limitWay() const { return _limitWay; }
    void setLimitWay(const QString& v) { _limitWay = v; }
    QString limitType() const { return _limitType; }
    void setLimitType(const QString& v) { _limitType = v; }
    QString limitVal() const { return _limitVal; }
    void setLimitVal(const QString& v) { _limitVal = v; }
    QString prefixString() const { return _prefixString; }
    void setPrefixString(const QString& v) { _prefixString = v; }
    qint32 tabIndex() const override { return _tabIndex; }
    void setTabIndex(qint32 v) { _tabIndex = v; }
    qint32 maxLength() const { return _maxLength; }
    void setMaxLength(qint32 v) { _maxLength = v; }
    bool multiline() const { return _multiline; }
    void setMultiline(bool v) { _multiline = v; }

    void setValueString() override { _valueString = text(); }
    QString getValueString() const override { return _valueString; }

    // The characters the limit stands for: the limit itself, or the code of each hexadecimal
    // pair of a "BINARY" limit read as a signed byte (80-FF stand for FF80-FFFF); nothing for a
    // "BINARY" limit of odd length or with a non-hexadecimal digit.
    std::optional<QString> limitCharacters() const;
    // Whether every character of `text` passes the limit (always for an empty text or limit).
    bool isCanInput(const QString& text) const;
    // Whether `text` is longer than the maximum length.
    bool isMaxLength(const QString& text) const;
    bool ValidateInput(const QString& text) const { return !isMaxLength(text) && isCanInput(text); }
    bool isDefinedLimitStrings() const { return isCanInput(text()); }

private:
    QString _objectId;
    QString _objectName;
    QString _omitaction;
    QString _limitWay;
    QString _limitType;
    QString _limitVal;
    QString _valueString;
    QString _prefixString;
    qint32 _tabIndex = 0;
    qint32 _maxLength = 100;
    bool _multiline = false;
};

} // namespace lumora
