#pragma once

#include "output/dialogs/PdfOutputAlert.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace lumora {

class BoxOutputView;
class KROPageObject;

// Saves the image boxes inside one box area of a page as a box-layout file in a category folder
// of the user's box folder; categories can be made and deleted here.
class BoxOutputWindowController : public QDialog {
    Q_OBJECT
public:
    // Asks for a name: the window title, and the check that must pass before OK may close the
    // dialog. Nothing when it was cancelled.
    using NameAsker = std::function<std::optional<QString>(const QString& title,
                                                           const std::function<bool(const QString&)>& check)>;

    explicit BoxOutputWindowController(QWidget* parent = nullptr);
    ~BoxOutputWindowController() override;

    void setAlertRunner(PdfOutputAlertRunner runner) { _alertRunner = std::move(runner); }
    void setNameAsker(NameAsker asker) { _nameAsker = std::move(asker); }
    // The page whose box areas are offered; builds both lists.
    void setPageObject(KROPageObject* page);

    // The file name a typed name is saved under: ".txt" appended unless already its extension.
    static QString boxFileName(const QString& name);

    void makeCategory();
    bool isValidSaveNameString(const QString& text);

    // Actions.
    void selectCategory(int index);
    void refleshCategory();
    void inputCategory();
    void deleteCategory();
    void selectOutputArea(int index);
    void okInBoxOutputWin();
    void cancelInBoxOutputWin();
    // Folder events of the box folder's watcher: paths with their flags.
    void catchObserveEventCallBack(const QStringList& paths, const QList<quint32>& flags);

    // State, for the opener and the checks.
    QStringList categoryTitles() const;
    const QStringList& categoryList() const { return _categoryList; }
    int selectedCategoryIndex() const;
    int selectCategoryIdx() const { return _selectCategoryIdx; }
    QString selectCategoryPath() const { return _selectCategoryPath; }
    bool deleteCategoryEnabled() const;
    bool okEnabled() const;
    QVariantMap boxInfoDict() const { return _boxInfoDict; }
    QStringList areaTitles() const;
    BoxOutputView* boxOutputView() const { return _boxOutputView; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setBoxArea(const QVariantMap& area);
    void setDeleteButton();
    void selectCategoryItem(int index);
    int alert(const QString& title, const QString& message, const QStringList& buttons);

    QLabel* _categoryLabel = nullptr;
    QPushButton* _okButton = nullptr;
    QPushButton* _cancelButton = nullptr;
    QStringList _categoryList;
    QString _selectCategoryPath;
    int _selectCategoryIdx = 0;
    QComboBox* _categoryListPopUp = nullptr;
    QVariantMap _boxInfoDict;
    QVariantList _outputPageList;
    QComboBox* _outputPagePopUp = nullptr;
    KROPageObject* _pageObject = nullptr;
    BoxOutputView* _boxOutputView = nullptr;
    QPushButton* _deleteCategoryBtn = nullptr;
    QPushButton* _inputCategoryBtn = nullptr;
    PdfOutputAlertRunner _alertRunner;
    NameAsker _nameAsker;
};

} // namespace lumora
