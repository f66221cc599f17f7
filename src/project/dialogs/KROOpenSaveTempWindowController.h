#pragma once

#include "project/dialogs/KROOpenSaveBaseWindowController.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;

namespace lumora {

// The modal dialog in which the open book is saved as a template project: the file name and
// folder, the watermark text the template's pictures will carry and whether its objects are
// locked. It shows the template projects of a folder as first-page thumbnails. After a run that
// ended with 1, selectPath is the template's path ending in ".lortemplate" (any case), and
// watermarkText and isLockObject the two options.
class KROOpenSaveTempWindowController : public KROOpenSaveBaseWindowController {
    Q_OBJECT
public:
    static inline const QString kTemplateSuffix = QStringLiteral(".lortemplate");
    static constexpr qint64 kGridKind = 11;

    explicit KROOpenSaveTempWindowController(QWidget* parent = nullptr);
    ~KROOpenSaveTempWindowController() override;

    QString watermarkText() const;
    bool isLockObject() const { return _isLockObject; }
    QCheckBox* lockCheckBox() const { return _checkIsLock; }
    QLineEdit* watermarkField() const { return _watermarkText; }

    // ---- Actions ----
    void clickOkButton() override;
    void checkIsLockObject(bool checked);
    void clickPathControl(const QString& componentPath);

    // The template path for a folder and a typed name: the name's ".kvd" (a project's own
    // extension) is dropped and ".lortemplate" appended unless the name already ends in it.
    static QString templatePath(const QString& folder, const QString& name);

    // ---- Pane rules ----
    bool isSelectText(Node* node) const override;
    void changeOutlineView(const QString& path) override;
    bool selectItem(Node* node) override;
    void handleSelectThumbnail() override;
    void updateOutlineViewNotification(const QString& text) override;
    void controlTextDidChange(const QString& text) override;

protected:
    void setupWindow() override;

private:
    // The folder Save writes into: that of the tree's selection, else that of the full path.
    QString chosenFolder() const;

    QGroupBox* _tempOptionLabel = nullptr;
    QCheckBox* _checkIsLock = nullptr;
    QLabel* _watermarkTextLabel = nullptr;
    QLineEdit* _watermarkText = nullptr;
    bool _isLockObject = false;
};

} // namespace lumora
