#pragma once

#include <QStringList>
#include <QWidget>

class QFormLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace lumora {

// The name, kana name, post code (two parts), three address lines and three phone parts of an
// address page of the wizard (the orderer's and the other delivery address), with the
// post-code search that fills line 1 with the prefecture and line 2 with city and place.
class OrderAddressFields : public QWidget {
    Q_OBJECT
public:
    explicit OrderAddressFields(QWidget* parent = nullptr);

    QFormLayout* form() const { return form_; }

    // Removes blanks from the post-code parts (and with `phones` the phone parts).
    void removeBlanks(bool phones);
    // The search: false after an alert (empty part, no address found).
    bool pushPostCodeSearch();

    // The name rules (names and kana names apart with `kanaSeparately`, else the four names in
    // turn), then post code, address lines 1 and 2 and the phone parts: false at the first that
    // fails, after its alert, with the field's text selected.
    bool checkFields(bool kanaSeparately);

    // The note lines under an address page, line 4 the link to the page about personal data.
    static void addPersonalInfoNotes(QVBoxLayout* layout, QWidget* parent);

    QString zip() const;
    QString joinedAddress() const;
    QString joinedTel() const;
    QStringList addressLines() const;

    QLineEdit* lastName = nullptr;
    QLineEdit* firstName = nullptr;
    QLineEdit* lastNameKana = nullptr;
    QLineEdit* firstNameKana = nullptr;
    QLineEdit* postCode1 = nullptr;
    QLineEdit* postCode2 = nullptr;
    QPushButton* postCodeSearch = nullptr;
    QLineEdit* address[3] = {};
    QLineEdit* tel[3] = {};

private:
    QFormLayout* form_ = nullptr;
};

// Selects the field's text and gives it the focus.
void selectFieldText(QLineEdit* field);

} // namespace lumora
