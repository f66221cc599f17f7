#pragma once

#include <QLineEdit>

namespace lumora {

// The file dialogs' name field. Return ends the edit and posts "OPENSAVEUPDATEOUTLINEVIEW" (object:
// the text, sender: the field), which the dialogs answer; other ways of leaving the field (Tab, a
// click elsewhere) post nothing. The field takes Return itself, so it never also reaches the
// dialog's default button.
class KROOpenSaveTextField : public QLineEdit {
    Q_OBJECT
public:
    static inline const QString kUpdateOutlineViewNotification = QStringLiteral("OPENSAVEUPDATEOUTLINEVIEW");

    explicit KROOpenSaveTextField(QWidget* parent = nullptr);

    bool isEditing() const { return _isEditing; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool _isEditing = false;
};

} // namespace lumora
