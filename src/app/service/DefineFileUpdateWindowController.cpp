/*
 * Renews the definition files in the "root" folder from the list the service publishes. A check
 * fetches the list, reduces it to the entries for the stored language and office, compares those
 * with the files on disk and fills updateList_. When that holds entries, showUpdate opens the
 * modal window, and the window's show event starts the download thread. The thread works through
 * updateList_, leaves its outcome in isError_ and queues the closing step to the window's thread.
 * The list has to be complete before the thread starts, and showUpdate joins the thread before it
 * reads isError_.
 */
#include "app/service/DefineFileUpdateWindowController.h"

#include "app/delegate/KROAppllicationDelegate.h"
#include "services/KROServiceQuery.h"
#include "services/KROServiceWorker.h"
#include "app/service/KROUpdateFiles.h"
#include "foundation/codec/KROSha256.h"
#include "foundation/extensions/StringExtensions.h"
#include "foundation/utils/KROUtilsFiles.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/MainThread.h"
#include "platform/StandardFolders.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "platform/XmlDocument.h"
#include "platform/net/HttpClient.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace lumora {

namespace {

// Both comparisons ignore case, so a listed "all" covers every stored id just as "ALL" does.
bool matchesOrAll(const QString& listed, const QString& stored)
{
    return listed.compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0
           || listed.compare(stored, Qt::CaseInsensitive) == 0;
}

// Gives an empty string when the dictionary or its "id" entry is missing; hasLanguageAndOffice is
// the test that keeps a check from going on without the dictionaries.
QString storedId(const char* key)
{
    return UserDefaults::standard().dictionary(QLatin1String(key)).value(QStringLiteral("id")).toString();
}

} // namespace

DefineFileUpdateWindowController::DefineFileUpdateWindowController(KROAppllicationDelegate& delegate, QWidget* parent)
    : QDialog(parent),
      delegate_(delegate),
      rootFolder_(KROUtilsPaths::xmlRootFolderPath()),
      cacheFolder_(StandardFolders::userDataFolder() + QStringLiteral("/cacheDownload"))
{
    setObjectName(QStringLiteral("DefineFileUpdateWindow"));
    buildWindow();
}

DefineFileUpdateWindowController::~DefineFileUpdateWindowController()
{
    // Destroying a std::thread that is still joinable ends the program, and runDownloads uses this
    // object's members, so the thread has to finish first.
    if (thread_.joinable())
        thread_.join();
}

void DefineFileUpdateWindowController::buildWindow()
{
    setWindowTitle(localizedString(QStringLiteral("STR_DATA_TITLE")));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    guidance_ = new QLabel(QString(), this);
    guidance_->setObjectName(QStringLiteral("guidance"));
    guidance_->setWordWrap(true);
    layout->addWidget(guidance_);
    progress_ = new QProgressBar(this);
    // A range of 0 to 0 makes the bar a busy indicator; the downloads report no amounts, so it
    // stays that way.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->hide();
    layout->addWidget(progress_);
    auto* buttons = new QHBoxLayout;
    confirmButton_ = new QPushButton(localizedString(QStringLiteral("STR_DATA_CONF_BTN")), this);
    confirmButton_->setObjectName(QStringLiteral("confirmButton"));
    confirmButton_->hide();
    okButton_ = new QPushButton(localizedString(QStringLiteral("STR_DATA_OK_BTN")), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->hide();
    buttons->addWidget(confirmButton_);
    buttons->addStretch(1);
    buttons->addWidget(okButton_);
    layout->addLayout(buttons);
    connect(okButton_, &QPushButton::clicked, this, &DefineFileUpdateWindowController::clickOk);
    connect(confirmButton_, &QPushButton::clicked, this, &DefineFileUpdateWindowController::clickConfirm);
}

QString DefineFileUpdateWindowController::guidanceText() const { return guidance_->text(); }

int DefineFileUpdateWindowController::checkUpdate() { return checkUpdate(std::nullopt, false); }

// The check holds `list` by reference, which is enough because showUpdate calls it before this
// method returns. With `fetched` set, an empty optional means the fetch failed and no second
// request is made.
int DefineFileUpdateWindowController::checkUpdate(const std::optional<QByteArray>& list, bool fetched)
{
    return showUpdate([this, &list, fetched] { return fetched ? checkDefineFileVersion(list) : checkDefineFileVersion(); });
}

// Runs the check and, when it reports work, the window. `check` must fill this object's
// updateList_, because the show event starts the downloads from it. A result of 0 or below goes
// back unchanged and no window appears.
int DefineFileUpdateWindowController::showUpdate(const std::function<int()>& check)
{
    KROUpdateFiles::applyFolderModes(rootFolder_);
    const int listed = check();
    if (listed <= 0)
        return listed;
    windowShown_ = true;
    exec();
    hide();
    // The dialog can be closed while files are still arriving. The join waits for the thread to
    // end, so that isError_ holds the final outcome and the folder is no longer being changed when
    // the modes are set.
    if (thread_.joinable())
        thread_.join();
    // Applied a second time because the downloads may have added files and subfolders since the
    // first pass.
    KROUpdateFiles::applyFolderModes(rootFolder_);
    return isError_ ? -1 : 1;
}

std::function<std::optional<QByteArray>(const std::atomic<bool>&)>
DefineFileUpdateWindowController::listFetcher(const KROAppllicationDelegate& delegate)
{
    // The address is copied into the function, so the delegate isn't touched on the thread that
    // later calls it.
    return [url = delegate.serviceQueryUrl(QStringLiteral("XMLUPD"))](const std::atomic<bool>& cancel) {
        return fetchList(url, &cancel);
    };
}

std::optional<QByteArray> DefineFileUpdateWindowController::fetchList(const QString& url, const std::atomic<bool>* cancel)
{
    // The list goes to the run's private folder under a name of ours, never the one the server
    // suggests, and is deleted once read.
    const QString savePath = KROUtilsFiles::tempFilePath(QStringLiteral("xml"));
    net::HttpOptions options = KROServiceQuery::queryOptions();
    options.cancel = cancel;
    const net::HttpResponse response = net::HttpClient(options).download(url, savePath);
    QFile listFile(savePath);
    std::optional<QByteArray> bytes;
    // A list that arrived with no content gives an empty byte array, not an empty optional;
    // readList reports -1 for the optional alone.
    if (response.ok() && listFile.open(QIODevice::ReadOnly))
        bytes = listFile.readAll();
    listFile.close();
    QFile::remove(savePath);
    return bytes;
}

// Looks at whether the two dictionaries hold anything, not at whether they contain an "id".
bool DefineFileUpdateWindowController::hasLanguageAndOffice()
{
    UserDefaults& defaults = UserDefaults::standard();
    return !defaults.dictionary(QStringLiteral("language")).isEmpty() &&
           !defaults.dictionary(QStringLiteral("office")).isEmpty();
}

int DefineFileUpdateWindowController::checkDefineFileVersion()
{
    // Without a language or office the other overload ends with -4 before it looks at the list, so
    // no request is sent.
    if (!hasLanguageAndOffice())
        return checkDefineFileVersion(std::nullopt);
    isDownloadXmlFile_ = true;
    const QString url = delegate_.serviceQueryUrl(QStringLiteral("XMLUPD"));
    // The ids are read here, before the work moves to the other thread, and go along as plain
    // strings. They also stay in the reading, by which checkListed recognises whom it was made
    // for.
    const QString languageId = storedId("language");
    const QString officeId = storedId("office");
    std::optional<QByteArray> list;
    ListReading reading;
    // Fetched and read off the window's thread, which keeps serving its windows meanwhile.
    runAwayFromMainThreadAndWait([&] {
        list = fetchList(url, nullptr);
        reading = readList(list, languageId, officeId);
    });
    isDownloadXmlFile_ = false;
    return checkListed(list, reading);
}

int DefineFileUpdateWindowController::checkDefineFileVersion(const std::optional<QByteArray>& list)
{
    return checkListed(list, std::nullopt);
}

// Picks out what the list says for one language and office, without touching settings or window,
// so that it can run on any thread. A missing list keeps the reading's initial result of -1.
DefineFileUpdateWindowController::ListReading
DefineFileUpdateWindowController::readList(const std::optional<QByteArray>& list, const QString& languageId,
                                           const QString& officeId)
{
    ListReading reading;
    reading.languageId = languageId;
    reading.officeId = officeId;
    if (!list)
        return reading;
    const QByteArray& bytes = *list;
    // decode() converts lazily: the conversion to QString is what runs it, and before that
    // hasError() has nothing to report. The text itself is thrown away, since the parser gets the
    // bytes.
    QStringDecoder decoder(QStringDecoder::Utf8);
    (void)QString(decoder.decode(bytes));
    if (decoder.hasError()) {
        reading.result = -2;
        return reading;
    }
    XmlDocument::Options parseOptions;
    parseOptions.tidy = true;
    const std::unique_ptr<XmlDocument> doc = XmlDocument::fromData(bytes, parseOptions);
    if (!doc) {
        reading.result = -3;
        return reading;
    }
    // From here on the result stays 0, even when no check element matches; the reading then simply
    // holds no entries.
    reading.result = 0;
    for (const XmlNode& check : doc->nodesForXPath(QStringLiteral("/update/check"))) {
        if (!matchesOrAll(check.attributeForName(QStringLiteral("office")), officeId)
            || !matchesOrAll(check.attributeForName(QStringLiteral("language")), languageId))
            continue;
        for (const XmlNode& file : check.childElements()) {
            bool hasId = false;
            bool hasVersion = false;
            ListedDefinition listedFile{file.attributeForName(QStringLiteral("id"), &hasId),
                                        file.attributeForName(QStringLiteral("version"), &hasVersion), {}};
            // Without an id the file can't be matched to a local one, and without a version it
            // can't be compared, so such an entry is passed over and the rest of the check still
            // counts.
            if (!hasId || !hasVersion)
                continue;
            for (const XmlNode& item : file.childElements())
                listedFile.items.append({item.attributeForName(QStringLiteral("url")),
                                         item.attributeForName(QStringLiteral("target")),
                                         item.attributeForName(QStringLiteral("checksum"))});
            // The language and office entries are kept apart because checkListed renews them ahead
            // of the others. If the check names one of them twice, the later entry replaces the
            // earlier.
            if (listedFile.id.compare(QLatin1String("language"), Qt::CaseInsensitive) == 0)
                reading.language = listedFile;
            else if (listedFile.id.compare(QLatin1String("office"), Qt::CaseInsensitive) == 0)
                reading.office = listedFile;
            else
                reading.others.append(listedFile);
        }
        break; // the first matching check alone counts
    }
    return reading;
}

// Turns a reading into the downloads in updateList_. It returns -4 without a stored language or
// office, the reading's own code when that isn't 0, and otherwise 1 or 0 for a list with or
// without entries.
int DefineFileUpdateWindowController::checkListed(const std::optional<QByteArray>& list,
                                                  std::optional<ListReading> reading)
{
    // Emptied first, so that a repeated check doesn't add to the entries of the one before and an
    // early return leaves none behind.
    updateList_.clear();
    if (!hasLanguageAndOffice())
        return -4;
    const QString languageId = storedId("language");
    const QString officeId = storedId("office");
    // The user may have changed the language or office while a worker was fetching. The entries
    // chosen for the old ids would then be wrong, so the same bytes are read again for the ids
    // stored now.
    if (!reading || reading->languageId != languageId || reading->officeId != officeId) {
        ListReading fresh;
        runAwayFromMainThreadAndWait([&] { fresh = readList(list, languageId, officeId); });
        reading = std::move(fresh);
    }
    if (reading->result != 0)
        return reading->result;
    const std::optional<ListedDefinition>& languageEntry = reading->language;
    const std::optional<ListedDefinition>& officeEntry = reading->office;
    const QList<ListedDefinition>& others = reading->others;
    if (!languageEntry && !officeEntry && others.isEmpty())
        return 0;

    const QVariantMap local = KROUtilsFiles::getXmlFileVersionForDirectory(rootFolder_);
    // A file is due when its own checksum test fails, whatever its version, or when the listed
    // version is higher. Listed 1.3 against an intact 1.2 is fetched; listed 1.2 against an intact
    // 1.3 is not.
    const auto outdated = [&local](const ListedDefinition& listedFile) {
        const auto it = local.constFind(listedFile.id);
        if (it == local.constEnd())
            return false; // a file this user does not have is never fetched
        const QVariantMap present = it->toMap();
        return !KROSha256::checkXmlSHA256(present.value(QStringLiteral("file_path")).toString())
               || StringExtensions::compareVersion(listedFile.version,
                                                   present.value(QStringLiteral("file_version")).toString())
                      == OrderedDescending;
    };
    // Every file of a definition, or none when one of its names cannot be vouched for.
    const auto addDownloads = [this](const ListedDefinition& listedFile) {
        // Collected apart from updateList_ and appended only at the end, so that a refused target
        // leaves no part of its definition in the download list.
        QList<DownloadEntry> entries;
        for (const ListedItem& item : listedFile.items) {
            // The same relative name is resolved under both folders: the download goes below the
            // cache folder and its replacement below "root", and each path must pass by itself.
            const std::optional<QString> inRoot = KROUpdateFiles::confinedPath(rootFolder_, item.target);
            const std::optional<QString> inCache = KROUpdateFiles::confinedPath(cacheFolder_, item.target);
            if (!inRoot || !inCache) {
                KROUtilsPaths::writeKROLog(QStringLiteral("Definition update: refused the target \"%1\" of \"%2\"")
                                               .arg(item.target, listedFile.id));
                return;
            }
            entries.append({item.url, *inRoot, *inCache, item.checksum});
        }
        updateList_.append(entries);
    };

    bool languageRenewed = false;
    if (languageEntry && outdated(*languageEntry)) {
        addDownloads(*languageEntry);
        // Set even when addDownloads refused the entry. The remaining files still wait in that
        // case, and the result is 0 unless the office entry adds something.
        languageRenewed = true;
    }
    // Checked although the language may already be due, so both can be fetched in one run. Either
    // of them ends the check before the other files are looked at.
    if (officeEntry && outdated(*officeEntry)) {
        addDownloads(*officeEntry);
        return updateList_.isEmpty() ? 0 : 1;
    }
    if (languageRenewed)
        return updateList_.isEmpty() ? 0 : 1;
    for (const ListedDefinition& listedFile : others)
        if (outdated(listedFile))
            addDownloads(listedFile);
    return updateList_.isEmpty() ? 0 : 1;
}

void DefineFileUpdateWindowController::checkUpdateLater(KROAppllicationDelegate& delegate, KROServiceWorker& worker,
                                                        std::function<void(int)> done)
{
    // Nothing can be asked without the two settings, so `done` is called right here, before this
    // method returns, with -4. With them it is called later, from the delivery.
    if (!hasLanguageAndOffice()) {
        DefineFileUpdateWindowController window(delegate);
        done(window.checkUpdate(std::nullopt, true));
        return;
    }
    // The address and the ids are taken before the worker starts; the delegate reference is only
    // passed through to the delivery.
    worker.run([fetch = listFetcher(delegate), languageId = storedId("language"), officeId = storedId("office"),
                &delegate, done = std::move(done)](const std::atomic<bool>& cancel) {
        const std::optional<QByteArray> list = fetch(cancel);
        // Read here: however the list is made, reading it never holds up the window.
        const ListReading reading = readList(list, languageId, officeId);
        // The delivery carries the raw list as well as the reading, because checkListed needs the
        // bytes if the settings have changed by then. The window lives on the stack until `done`
        // has returned.
        return KROServiceWorker::Delivery([list, reading, &delegate, done] {
            DefineFileUpdateWindowController window(delegate);
            done(window.showUpdate([&window, &list, &reading] { return window.checkListed(list, reading); }));
        });
    });
}

void DefineFileUpdateWindowController::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can receive more than one show event. The thread stays joinable until showUpdate
    // joins it, even after its work is over, so a later event starts no second download.
    if (!thread_.joinable() && !updateList_.isEmpty())
        startDownloadThread();
}

void DefineFileUpdateWindowController::startDownloadThread()
{
    isError_ = false;
    guidance_->setText(localizedString(QStringLiteral("STR_DATA_UPDATE")));
    progress_->show();
    thread_ = std::thread([this] { runDownloads(); });
}

// Runs on the download thread: fetch and verify everything, then replace. Widgets are left to
// finishDownloads, which is queued to the window's thread.
void DefineFileUpdateWindowController::runDownloads()
{
    // A fresh download folder: nothing left from an earlier run can be taken for a new file.
    KROUtilsPaths::deleteDirectory(cacheFolder_);
    bool succeeded = QDir().mkpath(cacheFolder_);
    net::HttpOptions options;
    options.bypassCache = true;
    const net::HttpClient client(options);
    for (const DownloadEntry& entry : std::as_const(updateList_)) {
        if (!succeeded)
            break;
        const QFileInfo temp(entry.temp);
        // The steps run from left to right and the first failure ends them: the entry's subfolder,
        // the transfer, then the digest against the listed checksum. One failed entry also stops
        // the remaining ones.
        if (!QDir().mkpath(temp.absolutePath()) || !client.download(entry.url, entry.temp).ok()
            || KROSha256::getFileSha256(entry.temp).compare(entry.checksum, Qt::CaseInsensitive) != 0) {
            KROUtilsPaths::writeKROLog(QStringLiteral("Definition update: %1 did not arrive intact").arg(entry.url));
            succeeded = false;
        }
    }
    // The definition folder is first touched here, after every entry has matched its checksum. A
    // mixture of old and new files because of a broken transfer is thereby ruled out.
    if (succeeded) {
        QList<KROUpdateFiles::Replacement> replacements;
        for (const DownloadEntry& entry : std::as_const(updateList_))
            replacements.append({entry.temp, entry.target});
        QString failed;
        if (!KROUpdateFiles::replaceFiles(replacements, &failed)) {
            KROUtilsPaths::writeKROLog(QStringLiteral("Definition update: %1 could not be replaced").arg(failed));
            succeeded = false;
        }
    }
    KROUtilsPaths::deleteDirectory(cacheFolder_);
    // Stored before the thread ends, so that showUpdate finds it after the join even if the queued
    // call below has not run yet.
    isError_ = !succeeded;
    runQueued(this, [this, succeeded] { finishDownloads(succeeded); });
}

// The OK button appears after success and failure alike, the confirm button after success alone.
void DefineFileUpdateWindowController::finishDownloads(bool succeeded)
{
    progress_->hide();
    guidance_->setText(localizedString(succeeded ? QStringLiteral("STR_DATA_FINISH") : QStringLiteral("STR_DATA_FAIL")));
    okButton_->show();
    confirmButton_->setVisible(succeeded);
    Q_EMIT downloadFinished(succeeded);
}

// The value passed to done() doesn't reach the caller of checkUpdate: showUpdate ignores what
// exec() returns and goes by isError_.
void DefineFileUpdateWindowController::clickOk() { done(1); }

void DefineFileUpdateWindowController::clickConfirm() { delegate_.openServiceLink(QStringLiteral("4109")); }

// Closing doesn't interrupt the downloads; showUpdate waits for them after exec() has returned.
void DefineFileUpdateWindowController::closeEvent(QCloseEvent* event)
{
    isDownloadXmlFile_ = false;
    QDialog::closeEvent(event);
}

} // namespace lumora
