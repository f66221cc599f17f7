#pragma once

#include <QDialog>
#include <QVariantMap>

class QLabel;

namespace lumora {

class MouseOverButton;

// The start guide: three ways to begin (a new book, a new book from a template, opening a saved
// book) and a close button. The modal run ends with the code of the choice: 1 new, 2 template,
// 3 open, 0 close (also when the window is closed any other way).
class KROInitialDocOpenWindowController : public QDialog {
    Q_OBJECT
public:
    enum Code { kClose = 0, kNewDoc = 1, kTemplate = 2, kOpenDoc = 3 };

    explicit KROInitialDocOpenWindowController(QWidget* parent = nullptr);
    ~KROInitialDocOpenWindowController() override;

    // The texts the window shows, by key ("WindowTitle", "NewDocTitle", "TemplateTitle",
    // "OpenDocTitle", "CloseTitle").
    const QVariantMap& uiContent() const { return uiContent_; }
    int retCode() const { return _retCode; }

    MouseOverButton* closeButton() const { return _closeBtn; }
    MouseOverButton* newDocButton() const { return _newDocBtn; }
    MouseOverButton* templateButton() const { return _tmpBtn; }
    MouseOverButton* openDocButton() const { return _openDocBtn; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    MouseOverButton* makeButton(const QString& titleKey, int code);
    void choose(int code);

    MouseOverButton* _closeBtn = nullptr;
    MouseOverButton* _newDocBtn = nullptr;
    MouseOverButton* _tmpBtn = nullptr;
    MouseOverButton* _openDocBtn = nullptr;
    QVariantMap uiContent_;
    QLabel* _labelNewDoc = nullptr;
    QLabel* _labelTemplate = nullptr;
    QLabel* _labelOpenDoc = nullptr;
    int _retCode = kClose;
};

} // namespace lumora
