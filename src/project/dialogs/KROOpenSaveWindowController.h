#pragma once

#include "project/dialogs/KROOpenSaveBaseWindowController.h"

#include <QStringList>

#include <initializer_list>
#include <optional>

class QCheckBox;

namespace lumora {

// The application's own modal file dialog for exports and imports. A caller makes it, chooses a
// display type (0 to 13, table in displayTypeSetup), may propose a path (and, for the folder
// types 7 and 10, the file names it will write), runs it and, after 1, reads selectPath: the
// chosen file with its suffix, or the chosen folder for the types that take a typed folder path
// (2, 7, 9, 10, 11). The folder the user chose is remembered as "DefaultOpenSaveDirPath" and
// shown first next time, by every type but 2. The dialog works in save mode 1 whatever
// setSaveMode stored.
class KROOpenSaveWindowController : public KROOpenSaveBaseWindowController {
    Q_OBJECT
public:
    static inline const QString kDefaultOpenSaveDirPath = QStringLiteral("DefaultOpenSaveDirPath");
    static constexpr qint64 kLastDisplayType = 13;

    enum class StartFolder { Unchanged, Desktop, Documents, Pictures };

    // What a display type sets; an empty optional leaves the value unchanged.
    struct DisplayTypeSetup {
        std::optional<bool> isOpen;
        std::optional<bool> canChooseFiles;
        std::optional<bool> canChooseDirectories;
        std::optional<bool> canInputDirectories;
        std::optional<bool> showAddSubFolder;
        std::optional<QString> suffix;
        StartFolder defaultFolder = StartFolder::Unchanged;
        bool remembersFolder = true;
        QString titleKey;
        QString labelKey;
        qint64 gridKind = 0;
        bool gridSelectable = true;
        bool gridTakesKeys = false;
        bool gridMultiSelect = false;
    };
    // The setup of a type; a type beyond the table sets nothing but is shown like type 2.
    static DisplayTypeSetup displayTypeSetup(qint64 type);
    static QString startFolderPath(StartFolder folder);

    explicit KROOpenSaveWindowController(QWidget* parent = nullptr);
    ~KROOpenSaveWindowController() override;

    // Must come before the window is set up.
    void setDisplayType(qint64 type);
    qint64 displayType() const { return _displayType; }
    QString sfxStr() const { return _sfxStr; }
    void setSfxStr(const QString& suffix) { _sfxStr = suffix; }
    void setSfxArray(const QStringList& suffixes) { _sfxArray = suffixes; }
    bool canInputDirectories() const { return _canInputDirectories; }
    void setCanInputDirectories(bool on) { _canInputDirectories = on; }
    bool isSaveOnlyOne() const { return _isSaveOnlyOne; }
    void setIsSaveOnlyOne(bool on) { _isSaveOnlyOne = on; }
    bool showAddSubFolder() const { return _showAddSubFolder; }
    void setShowAddSubFolder(bool on) { _showAddSubFolder = on; }
    bool isAddSubFolder() const { return _isAddSubFolder; }
    void setIsAddSubFolder(bool on) { _isAddSubFolder = on; }
    void setSaveMode(int mode) { _saveMode = mode; }
    int saveMode() const { return 1; }
    void setFileNameArray(const QStringList& names) { _fileNameArray = names; }
    // The files selected in the grid (type 12 allows several).
    QStringList selectedFiles() const;
    QCheckBox* addSubFolderCheckBox() const { return _addSubFolderCBButton; }

    // ---- Actions ----
    void clickOkButton() override;
    void addSubFolder(bool checked);
    void clickPathCcontrol(const QString& componentPath);
    // Makes the folder with the missing folders above it, asking first when something is there.
    bool createNewFolder(const QString& path);
    // Puts the first of folder/name, folder/name(1), folder/name(2)... that does not exist into
    // the name field and answers it.
    QString displayFolderName(const QString& folder, const QString& name);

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
    bool isType(std::initializer_list<qint64> types) const;
    // Asks once, at the first of the names that exists in the folder; false when declined.
    bool confirmOverwriteOfNames(const QString& folder, const QStringList& names);
    QString jpegFolderProposalName() const;

    int _saveMode = 0;
    bool _canInputDirectories = false;
    bool _isSaveOnlyOne = false;
    bool _showAddSubFolder = false;
    bool _isAddSubFolder = false;
    QStringList _sfxArray;
    QString _sfxStr;
    qint64 _displayType = 0;
    QStringList _fileNameArray;
    QCheckBox* _addSubFolderCBButton = nullptr;
};

} // namespace lumora
