#pragma once

#include <QDialog>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

namespace lumora {

class KROAppllicationDelegate;

// Settles the language, its character-set table and the office at every start and after a
// definition-file update. The office window (a pop-up of the offices, its first item the
// prompt) is shown only when the service lists several offices and none of them is stored; it
// ends with 1 after OK with an office chosen and 0 when closed.
class LanguageSelectWindowController : public QDialog {
    Q_OBJECT
public:
    // Runs the office window modally and returns its end code.
    using WindowRunner = std::function<int(LanguageSelectWindowController&)>;
    using AlertHandler = std::function<void(const QString& title, const QString& message, const QString& button)>;

    LanguageSelectWindowController(KROAppllicationDelegate& delegate, const QVariantMap& languageInfo,
                                   const QVariantList& officeList, QWidget* parent = nullptr);
    ~LanguageSelectWindowController() override;

    // True when language, character-set table and office are settled.
    bool checkLanguageSelect();
    // Stores the ruler unit of the stored office into "DocumentWindowSetting".
    void setDefaultUnitType();
    // Stores the office chosen in the pop-up (the only one when there is one); false when none is.
    bool writePlistFile();

    // --- the window ---
    void clickOk();
    // The pop-up's selected index (0 is the prompt when there are several offices).
    int selectedPopupIndex() const;
    void selectPopupIndex(int index);
    QStringList popupTitles() const;
    bool popupEnabled() const;
    // How often the office window was shown.
    int windowRunCount() const { return windowRuns_; }

    void setWindowRunner(WindowRunner runner) { windowRunner_ = std::move(runner); }
    void setAlertHandler(AlertHandler handler) { alertHandler_ = std::move(handler); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void buildWindow();
    void fillOfficePopup();

    KROAppllicationDelegate& delegate_;
    QVariantMap languageInfo_;
    QVariantList officeList_;
    QComboBox* officePopup_ = nullptr;
    QLabel* alertLabel_ = nullptr;
    QPushButton* okButton_ = nullptr;
    int windowRuns_ = 0;
    WindowRunner windowRunner_;
    AlertHandler alertHandler_;
};

} // namespace lumora
