/*
 * Settles which office the program works with, after storing the language and loading its
 * character-set table. checkLanguageSelect drives it: a stored office is matched by id against the
 * list, a single listed office is taken as it is, and several without a match bring up the modal
 * window. The window reports back through the dialog's end code, while the choice itself stays in
 * the pop-up until writePlistFile reads it there. The ruler unit comes after the office, since
 * setDefaultUnitType reads the office back from the user defaults.
 */
#include "app/service/LanguageSelectWindowController.h"

#include "app/delegate/KROAppllicationDelegate.h"
#include "foundation/controls/AlertTitleWidth.h"
#include "services/KROConfigurationData.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/SafePath.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumora {

namespace {

// Key inside the "DocumentWindowSetting" dictionary; a stored -1 makes checkLanguageSelect derive
// the unit from the office again.
constexpr const char* kRulerUnitKey = "DocumentWindowRulerUnit";

void showLanguageAlertBox(const QString& title, const QString& message, const QString& button)
{
    QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::NoButton);
    box.setInformativeText(message);
    box.addButton(button, QMessageBox::AcceptRole);
    AlertTitleWidth::fitTitle(box);
    box.exec();
}

} // namespace

LanguageSelectWindowController::LanguageSelectWindowController(KROAppllicationDelegate& delegate,
                                                               const QVariantMap& languageInfo,
                                                               const QVariantList& officeList, QWidget* parent)
    : QDialog(parent),
      delegate_(delegate),
      languageInfo_(languageInfo),
      officeList_(officeList),
      windowRunner_([](LanguageSelectWindowController& window) { return window.exec(); }),
      alertHandler_(showLanguageAlertBox)
{
    setObjectName(QStringLiteral("LanguageSelectWindow"));
    buildWindow();
}

LanguageSelectWindowController::~LanguageSelectWindowController() = default;

void LanguageSelectWindowController::buildWindow()
{
    setWindowTitle(localizedString(QStringLiteral("STR_LANG_TITLE")));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(localizedString(QStringLiteral("STR_LANG_OFFICE")), this));
    officePopup_ = new QComboBox(this);
    officePopup_->setObjectName(QStringLiteral("officePopup"));
    fillOfficePopup();
    row->addWidget(officePopup_, 1);
    layout->addLayout(row);
    alertLabel_ = new QLabel(QString(), this);
    layout->addWidget(alertLabel_);
    okButton_ = new QPushButton(localizedString(QStringLiteral("STR_LANG_BTN")), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &LanguageSelectWindowController::clickOk);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton_);
    layout->addLayout(buttons);
}

// Can be run again at any time, since it clears the items first. With several offices the prompt
// takes index 0 and shifts the rest by one: office 0 of three sits at index 1. A single office
// gets no prompt, so it is selected at once and the disabled pop-up merely shows it.
void LanguageSelectWindowController::fillOfficePopup()
{
    officePopup_->clear();
    if (officeList_.size() > 1)
        officePopup_->addItem(localizedString(QStringLiteral("STR_LANG_OFFICE")));
    for (const QVariant& office : std::as_const(officeList_)) {
        const QString name = office.toMap().value(QStringLiteral("name")).toString();
        officePopup_->addItem(delegate_.stringFromCharset(name));
    }
    officePopup_->setEnabled(officeList_.size() > 1);
}

bool LanguageSelectWindowController::checkLanguageSelect()
{
    UserDefaults& defaults = UserDefaults::standard();
    // Stored before the table is loaded, so the language stays stored even when a later step
    // returns false.
    defaults.setObject(QStringLiteral("language"), languageInfo_);
    defaults.synchronize();

    // The table's name comes from a definition file: one plain name inside the root folder.
    const std::optional<QString> charsetPath =
        safeJoinPath(KROUtilsPaths::xmlRootFolderPath(), languageInfo_.value(QStringLiteral("charset")).toString());
    // A name that gives no path ends the check here, before the delegate is asked to load
    // anything.
    if (!charsetPath || !delegate_.setCharsetDic(*charsetPath))
        return false;
    // The office names are character-set references: titled now that the table is loaded.
    fillOfficePopup();

    const QVariantMap stored = defaults.dictionary(QStringLiteral("office"));
    if (!stored.isEmpty() && !officeList_.isEmpty()) {
        const QString storedId = stored.value(QStringLiteral("id")).toString();
        for (const QVariant& office : officeList_) {
            const QVariantMap map = office.toMap();
            // Ids are compared without regard to case: a stored "ab1" matches a listed "AB1".
            if (map.value(QStringLiteral("id")).toString().compare(storedId, Qt::CaseInsensitive) != 0)
                continue;
            // The listed entry replaces the stored one, so fields that changed in the list, such
            // as the unit, are taken over.
            defaults.setObject(QStringLiteral("office"), map);
            defaults.synchronize();
            const QVariantMap window = defaults.dictionary(QStringLiteral("DocumentWindowSetting"));
            const QVariant unit = window.value(QLatin1String(kRulerUnitKey));
            // A missing unit, or one other than -1, is left as it is.
            if (unit.isValid() && unit.toLongLong() == -1)
                setDefaultUnitType();
            return true;
        }
    }
    // Nothing to choose from: the list indexes no office.
    if (officeList_.isEmpty())
        return false;
    if (officeList_.size() > 1) {
        ++windowRuns_;
        // An end code other than 1 leaves the stored office untouched.
        if (windowRunner_(*this) != 1)
            return false;
    }
    if (!writePlistFile())
        return false;
    setDefaultUnitType();
    return true;
}

bool LanguageSelectWindowController::writePlistFile()
{
    int index = officePopup_->currentIndex();
    if (officeList_.size() > 1)
        --index;
    // With three offices, pop-up index 2 has become entry 1, and the prompt's 0 has become -1 and
    // is refused. An empty pop-up reports -1 and is refused too.
    if (index < 0 || index >= officeList_.size())
        return false;
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject(QStringLiteral("office"), officeList_.at(index).toMap());
    return defaults.synchronize();
}

void LanguageSelectWindowController::setDefaultUnitType()
{
    UserDefaults& defaults = UserDefaults::standard();
    // Taken from the defaults and not from the pop-up, so the office has to be stored before this
    // runs.
    const QVariantMap office = defaults.dictionary(QStringLiteral("office"));
    QVariantMap window = defaults.dictionary(QStringLiteral("DocumentWindowSetting"));
    window.insert(QLatin1String(kRulerUnitKey),
                  KROConfigurationData::rulerUnitOfOfficeUnit(office.value(QStringLiteral("unit")).toString()));
    // The whole dictionary is read, changed in one key and written back, which keeps the other
    // window settings.
    defaults.setObject(QStringLiteral("DocumentWindowSetting"), window);
    defaults.synchronize();
}

void LanguageSelectWindowController::clickOk()
{
    // Index 0 is the prompt and -1 means no selection; either keeps the window open, with or
    // without an alert handler.
    if (officeList_.size() > 1 && officePopup_->currentIndex() <= 0) {
        if (alertHandler_)
            alertHandler_(localizedString(QStringLiteral("STR_LANG_NOTSELECTED_OFFICE")), QString(),
                          QStringLiteral("OK"));
        return;
    }
    done(1);
}

int LanguageSelectWindowController::selectedPopupIndex() const { return officePopup_->currentIndex(); }

void LanguageSelectWindowController::selectPopupIndex(int index) { officePopup_->setCurrentIndex(index); }

QStringList LanguageSelectWindowController::popupTitles() const
{
    QStringList titles;
    for (int i = 0; i < officePopup_->count(); ++i)
        titles.append(officePopup_->itemText(i));
    return titles;
}

bool LanguageSelectWindowController::popupEnabled() const { return officePopup_->isEnabled(); }

void LanguageSelectWindowController::closeEvent(QCloseEvent* event)
{
    // Closing gives the end code 0, which checkLanguageSelect takes as not settled.
    event->accept();
    done(0);
}

// Qt sends the Escape key here, so it ends the window the same way as closing it.
void LanguageSelectWindowController::reject() { done(0); }

} // namespace lumora
