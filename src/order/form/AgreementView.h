#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace lumora {

class MouseOverButton;

// The agreement sheet: the service's terms from the application's "agreement.txt", accepted
// with OK (1) or refused with Cancel (0) after the close confirmation; the close control ends
// it with -1 after the same confirmation.
class AgreementView : public QDialog {
    Q_OBJECT
public:
    explicit AgreementView(QWidget* parent = nullptr);

    void pushOk();
    void pushCancel();
    QPlainTextEdit* textView() const { return textView_; }
    MouseOverButton* okButton() const { return okBtn_; }
    MouseOverButton* cancelButton() const { return cancelBtn_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QPlainTextEdit* textView_ = nullptr;
    MouseOverButton* okBtn_ = nullptr;
    MouseOverButton* cancelBtn_ = nullptr;
};

} // namespace lumora
