/*
 * Offers a newer version of the program, downloads its archive and unpacks it into a new folder. A
 * check turns the service's list into a Finding, adopt stores it in the window, and checkUpdate
 * runs the modal dialog on it. The update button starts one thread that downloads the archive and
 * then verifies and extracts it; flags carry the stop question and the cancelling across, and
 * widget changes are queued to the window's thread. The whole archive directory is surveyed before
 * anything is unpacked, and a failed or stopped extraction takes its folder away again.
 * checkUpdate joins the thread before it reads the result.
 */
#include "app/service/KROUpdateWindowController.h"

#include "app/delegate/KROAppllicationDelegate.h"
#include "services/KROServiceQuery.h"
#include "services/KROServiceWorker.h"
#include "app/service/KROUpdateFiles.h"
#include "foundation/codec/KROSha256.h"
#include "foundation/extensions/StringExtensions.h"
#include "foundation/utils/KROUtilsFiles.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/SafePath.h"
#include "platform/StandardFolders.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "platform/XmlDocument.h"
#include "order/road/LOROrderAPI.h"
#include "platform/MainThread.h"
#include "platform/net/HttpClient.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QSet>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <unzip.h>

#include <chrono>
#include <cerrno>
#include <climits>
#include <sys/stat.h>

namespace lumora {

namespace {

// Goes out as the field MODULE1: requireInquiry appends the module number to the field names.
constexpr const char* kModuleName = "MacLumoraEditor";
// The module sent with the version query: number 1 of one.
constexpr const char* kModuleNumber = "1";

// The question used unless another handler is set. It blocks in an event loop of its own, and an
// ending other than the yes button means that the download goes on.
bool askStopQuestion(const QString& title, const QString& message)
{
    QMessageBox box(QMessageBox::Question, title, message, QMessageBox::NoButton);
    QPushButton* yes = box.addButton(localizedString(QStringLiteral("STR_COMMON_YES_BTN")), QMessageBox::YesRole);
    box.addButton(localizedString(QStringLiteral("STR_COMMON_NO_BTN")), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.exec();
    return box.clickedButton() == yes;
}

// "ALL" must be written in capitals here, while an id matches in either case.
bool exactlyAllOrSame(const QString& listed, const QString& stored)
{
    return listed == QLatin1String("ALL") || listed.compare(stored, Qt::CaseInsensitive) == 0;
}

using Refusal = KROUpdateWindowController::Refusal;

// What one extraction has written so far, against what it may write.
struct Unpacking {
    // The bound for written and overhead together, so that many tiny files count for the room they
    // take and not just for their bytes.
    qint64 budget = 0;
    qint64 stated = 0;   // the entries' stated sizes together
    qint64 overhead = 0; // what the entries and their folders cost beyond their bytes
    qint64 written = 0;
    const std::atomic<bool>* cancel = nullptr;
    const KROUpdateWindowController::UnpackProgress* progress = nullptr;
    Refusal why = Refusal::None;
    bool cancelled() const { return cancel && cancel->load(); }
    // Keeps the first reason, because later steps such as closing the entry may fail as a
    // consequence of it. It returns false so that a step can be written as `step ||
    // refuse(reason)`.
    bool refuse(Refusal reason)
    {
        if (why == Refusal::None)
            why = reason;
        return false;
    }
};

// The current entry's name ('\\' read as '/') and information; false when unreadable.
bool currentEntry(unzFile zip, unz_file_info64* info, QString* name)
{
    // Room for 4096 bytes and a terminator. A name of 4096 bytes or more is refused and not cut
    // short, since a shortened name would pass the path checks as a different one.
    char nameBuffer[4097];
    if (unzGetCurrentFileInfo64(zip, info, nameBuffer, sizeof nameBuffer - 1, nullptr, 0, nullptr, 0) != UNZ_OK
        || info->size_filename >= sizeof nameBuffer - 1)
        return false;
    nameBuffer[info->size_filename] = '\0';
    *name = QString::fromUtf8(nameBuffer, qsizetype(info->size_filename));
    // Done before any check, so that a name such as "a\..\b" is split into the same parts as
    // "a/../b".
    name->replace(QLatin1Char('\\'), QLatin1Char('/'));
    return true;
}

// Made on a Unix system with the link type in the upper half of the attributes: a link.
bool isLinkEntry(const unz_file_info64& info)
{
    // The upper byte of the version field names the system the entry was made on, 3 being Unix,
    // and the mode sits in the upper 16 bits of the attributes. A mode of 0120777 masked with
    // 0170000 leaves 0120000, the type of a symbolic link.
    const bool unixMade = (info.version >> 8) == 3;
    const unsigned long type = (info.external_fa >> 16) & 0170000;
    return unixMade && type == 0120000;
}

// Covers "/x" and drive names such as "C:/x". The test is needed besides confinedPath, which would
// drop the leading separator and accept the rest.
bool isAbsoluteName(const QString& name)
{
    return name.startsWith(QLatin1Char('/')) || (name.size() > 1 && name.at(1) == QLatin1Char(':'));
}

// Rounds up to whole units of kEntryCost, and an empty file still costs one. If the unit were
// 4096, sizes 0 and 1 would cost 4096 and size 4097 would cost 8192. The caller has already
// limited `size` to the budget, which keeps the addition from overflowing.
qint64 diskCost(quint64 size)
{
    constexpr quint64 block = quint64(KROUpdateWindowController::kEntryCost);
    return size == 0 ? qint64(block) : qint64((size + block - 1) / block * block);
}

// Writes the entry the archive is positioned on below `folder`. On false the reason is in
// `unpacking`, and a partly written file may remain; extractArchive removes the whole folder then.
bool extractCurrentEntry(unzFile zip, const QString& folder, Unpacking& unpacking)
{
    unz_file_info64 info{};
    QString name;
    if (!currentEntry(zip, &info, &name))
        return unpacking.refuse(Refusal::Damaged);
    const bool isFolder = name.endsWith(QLatin1Char('/'));
    if (isLinkEntry(info) || isAbsoluteName(name))
        return unpacking.refuse(Refusal::Outside);
    // survey could judge the name by its form alone; at this point the folder exists, so links on
    // the way to the target are looked for as well.
    const std::optional<QString> path = KROUpdateFiles::confinedPath(folder, name);
    if (!path)
        return unpacking.refuse(Refusal::Outside);
    // An entry whose name ends in a separator is a folder and has no data to read.
    if (isFolder)
        return QDir().mkpath(*path) || unpacking.refuse(Refusal::CannotWrite);
    const QFileInfo target(*path);
    if (!QDir().mkpath(target.absolutePath()))
        return unpacking.refuse(Refusal::CannotWrite);
    if (target.isDir() || target.isSymLink())
        return unpacking.refuse(Refusal::Outside);
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return unpacking.refuse(Refusal::Damaged);
    QFile out(*path);
    bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // No early return here: the entry opened above still has to be closed below. `written` keeps
    // the loop from running.
    if (!written)
        unpacking.refuse(Refusal::CannotWrite);
    qint64 entryWritten = 0;
    char buffer[65536];
    while (written) {
        // Tested before each block of up to 64 KiB, so that a stop also takes effect in the middle
        // of a large entry.
        if (unpacking.cancelled()) {
            written = unpacking.refuse(Refusal::Stopped);
            break;
        }
        const int n = unzReadCurrentFile(zip, buffer, sizeof buffer);
        // Below zero is a read or decompression error, zero the end of the entry.
        if (n < 0)
            written = unpacking.refuse(Refusal::Damaged);
        if (n <= 0)
            break;
        // Counted before they are written: no byte past the budget or the entry's own stated
        // size reaches the disk.
        entryWritten += n;
        unpacking.written += n;
        // An entry that states 100 bytes and yields 120 is refused here, even if the budget has
        // plenty of room left. The sizes in the directory are claims, and this is where they are
        // held to.
        if (unpacking.written + unpacking.overhead > unpacking.budget || quint64(entryWritten) > info.uncompressed_size) {
            written = unpacking.refuse(Refusal::TooLarge);
            break;
        }
        written = out.write(buffer, n) == n || unpacking.refuse(Refusal::CannotWrite);
        // The total is never given as less than what has been written, so the bar's value can't
        // pass its end. The callback may also block while the stop question is open.
        if (unpacking.progress && *unpacking.progress)
            (*unpacking.progress)(unpacking.written, std::max(unpacking.stated, unpacking.written));
    }
    // The checksum of the entry is checked when it is closed.
    const bool closed = unzCloseCurrentFile(zip) == UNZ_OK || unpacking.refuse(Refusal::Damaged);
    // Closed before the permissions and the time are set, so that buffered data written out late
    // can't change the modification time again.
    out.close();
    if (!written || !closed)
        return false;
    // Plain files: nothing unpacked becomes executable.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                       | QFileDevice::ReadOther);
    // tm_mon counts from 0 and QDate from 1, hence the added month.
    const tm_unz& d = info.tmu_date;
    const QDateTime modified(QDate(int(d.tm_year), int(d.tm_mon) + 1, int(d.tm_mday)),
                             QTime(int(d.tm_hour), int(d.tm_min), int(d.tm_sec)));
    // setFileTime needs an open file, and ReadWrite opens it without emptying it. An invalid date
    // or a failure here leaves the time of writing and doesn't fail the entry.
    if (modified.isValid() && out.open(QIODevice::ReadWrite)) {
        out.setFileTime(modified, QFileDevice::FileModificationTime);
        out.close();
    }
    return true;
}

// The whole directory, before anything is written: every name confined, the stated sizes with
// what each entry and each folder its name makes costs on the disk within the budget, the
// entries and folders together within kMaxEntries, no name deeper than kMaxDepth. Fills the
// stated size and the overhead; false with the reason.
bool survey(unzFile zip, Unpacking& unpacking)
{
    // Each folder counts once, however many entries lie in it.
    QSet<QString> folders;
    qint64 entries = 0;
    qint64 cost = 0;
    for (int step = unzGoToFirstFile(zip); step != UNZ_END_OF_LIST_OF_FILE; step = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        QString name;
        if (step != UNZ_OK || !currentEntry(zip, &info, &name))
            return unpacking.refuse(Refusal::Damaged);
        // "/x" merely stands in for a folder: the real one doesn't exist yet, and only the form of
        // the name is judged.
        if (isLinkEntry(info) || isAbsoluteName(name) || !safeJoinPath(QStringLiteral("/x"), name, true))
            return unpacking.refuse(Refusal::Outside);
        const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.size() > KROUpdateWindowController::kMaxDepth)
            return unpacking.refuse(Refusal::TooLarge);
        // The folders above the entry (and the entry itself when it is one) are made once each.
        const bool isFolder = name.endsWith(QLatin1Char('/'));
        // Grows part by part: "a/b/c.txt" registers "a/" and "a/b/", and so does the folder entry
        // "a/b/". For a file the last part is left out of the loop.
        QString prefix;
        for (qsizetype i = 0; i < parts.size() - (isFolder ? 0 : 1); ++i) {
            prefix += parts.at(i) + QLatin1Char('/');
            if (!folders.contains(prefix)) {
                folders.insert(prefix);
                cost += KROUpdateWindowController::kEntryCost;
            }
        }
        if (!isFolder) {
            // Comes before the conversion to qint64 and the rounding in diskCost, either of which
            // a huge stated size could overflow.
            if (info.uncompressed_size > quint64(unpacking.budget))
                return unpacking.refuse(Refusal::TooLarge);
            ++entries;
            cost += diskCost(info.uncompressed_size);
            unpacking.stated += qint64(info.uncompressed_size);
        }
        // Tested after every entry, so the sums stay small and a directory with a vast number of
        // entries is given up early.
        if (entries + folders.size() > KROUpdateWindowController::kMaxEntries || cost > unpacking.budget)
            return unpacking.refuse(Refusal::TooLarge);
    }
    // The part of the cost that isn't file content. If kEntryCost were 4096, a file of 5000 bytes
    // in one folder would cost 4096 + 8192 = 12288 and leave an overhead of 7288; the bytes
    // written and the overhead then add up to the same 12288.
    unpacking.overhead = cost - unpacking.stated;
    return true;
}

// The highest folder of `folder`'s path that does not exist yet: what an extraction into
// `folder` makes and must take away again when it fails.
QString firstMissingFolder(const QString& folder)
{
    // With "/d" present and "/d/x/y" asked for, the walk passes "/d/x/y" and "/d/x", stops at "/d"
    // and returns "/d/x". It stays empty when the folder itself exists. A link whose target is
    // gone reports that it doesn't exist, hence the separate link test.
    QString missing;
    for (QFileInfo at(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
         !at.exists() && !at.isSymLink() && !at.isRoot(); at = QFileInfo(at.absolutePath()))
        missing = at.absoluteFilePath();
    return missing;
}

} // namespace

// The question handler starts out as the message box; clickCancel goes through the handler, so
// another can take its place.
KROUpdateWindowController::KROUpdateWindowController(KROAppllicationDelegate& delegate, QWidget* parent)
    : QDialog(parent), delegate_(delegate), questionHandler_(askStopQuestion)
{
    setObjectName(QStringLiteral("KROUpdateWindow"));
    buildWindow();
}

// The thread uses this object's members, and a joinable std::thread must not be destroyed.
KROUpdateWindowController::~KROUpdateWindowController() { stopDownloadThread(); }

void KROUpdateWindowController::buildWindow()
{
    setWindowTitle(localizedString(QStringLiteral("STR_UPDATE_TITLE")));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    guidance_ = new QLabel(localizedString(QStringLiteral("STR_UPDATE_UPDATE")), this);
    guidance_->setObjectName(QStringLiteral("guidance"));
    guidance_->setWordWrap(true);
    layout->addWidget(guidance_);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 0);
    progress_->hide();
    layout->addWidget(progress_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    closeButton_ = new QPushButton(localizedString(QStringLiteral("STR_UPDATE_CLOSE_BTN")), this);
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    stopButton_ = new QPushButton(localizedString(QStringLiteral("STR_UPDATE_STOP_BTN")), this);
    stopButton_->setObjectName(QStringLiteral("stopButton"));
    // Takes the close button's place once clickUpdate has started the download.
    stopButton_->hide();
    updateButton_ = new QPushButton(localizedString(QStringLiteral("STR_UPDATE_UPDATE_BTN")), this);
    updateButton_->setObjectName(QStringLiteral("updateButton"));
    updateButton_->setDefault(true);
    buttons->addWidget(closeButton_);
    buttons->addWidget(stopButton_);
    buttons->addWidget(updateButton_);
    layout->addLayout(buttons);
    connect(updateButton_, &QPushButton::clicked, this, &KROUpdateWindowController::clickUpdate);
    connect(closeButton_, &QPushButton::clicked, this, &KROUpdateWindowController::clickClose);
    connect(stopButton_, &QPushButton::clicked, this, &KROUpdateWindowController::clickCancel);
}

QString KROUpdateWindowController::guidanceText() const { return guidance_->text(); }

namespace {

// What the list check asks, taken on the main thread so that it may run on any other.
struct ListInquiry {
    QString url;
    QString version; // ours
    // Recorded here so that readList can report -5 without reading the settings from another
    // thread.
    bool hasIds = false;
    QString languageId;
    QString officeId;
};

// What the requirement check asks; no address when there is no order server.
struct RequireInquiry {
    QString orderUrl;
    LOROrderAPI::Params fields;
};

// Reads the settings and the delegate once and copies the answers, so that the request itself
// needs neither.
ListInquiry listInquiry(const KROAppllicationDelegate& delegate)
{
    const QVariantMap language = UserDefaults::standard().dictionary(QStringLiteral("language"));
    const QVariantMap office = UserDefaults::standard().dictionary(QStringLiteral("office"));
    return {delegate.serviceQueryUrl(QStringLiteral("PGUPD")), delegate.serviceVersionString(),
            language.contains(QStringLiteral("id")) && office.contains(QStringLiteral("id")),
            language.value(QStringLiteral("id")).toString(), office.value(QStringLiteral("id")).toString()};
}

RequireInquiry requireInquiry(const KROAppllicationDelegate& delegate)
{
    RequireInquiry inquiry;
    // A missing level in the settings gives an empty address, and readRequirement then answers
    // without a request.
    inquiry.orderUrl =
        delegate.systemSettingKRODic().value(QStringLiteral("URL")).toMap().value(QStringLiteral("ORDER")).toString();
    const QString number = QLatin1String(kModuleNumber);
    // The values are percent-encoded in this character set before they are put into the fields.
    const auto value = [&delegate](const char* name) {
        const QString text = KROUtilsFiles::encodeURIComponentEncodingType(delegate.getSystemValue(QLatin1String(name)),
                                                                           "SHIFT_JISX0213");
        return text.isNull() ? QStringLiteral("") : text;
    };
    // The fields of a module carry its number as a suffix: MODULE1, MAJOR1, MINOR1 and so on.
    // MODCOUNT has to agree with how many modules are described.
    inquiry.fields = {
        {QStringLiteral("CMD"), QStringLiteral("QRY_VERSION")},
        {QStringLiteral("CLIENTTYPE"), QStringLiteral("M")},
        {QStringLiteral("USERTYPE"), QStringLiteral("C")},
        {QStringLiteral("CLIENTID"), QStringLiteral("KN2")},
        {QStringLiteral("MODCOUNT"), QStringLiteral("1")},
        {QStringLiteral("MODULE") + number, QLatin1String(kModuleName)},
        {QStringLiteral("MAJOR") + number, value("version-major")},
        {QStringLiteral("MINOR") + number, value("version-minor")},
        {QStringLiteral("RELEASE") + number, value("version-revision")},
        {QStringLiteral("BUILD") + number, value("version-build")},
    };
    return inquiry;
}

// Fetches the list and sets `listed`: 1 for a newer version, 0 for none, kRefused for a version
// that isn't plain digits and dots. Otherwise it tells how far the reading came: -1 not fetched,
// -2 not UTF-8, -3 not parsed, -4 no check element, -5 no stored ids, -6 no download address. Each
// code is set just before the step it stands for, so the order of assignments and returns matters.
KROUpdateWindowController::Finding readList(const ListInquiry& inquiry, const std::atomic<bool>* cancel)
{
    KROUpdateWindowController::Finding finding;
    // The list goes to the run's private folder under a name of ours and is deleted once read.
    const QString savePath = KROUtilsFiles::tempFilePath(QStringLiteral("xml"));
    net::HttpOptions options = KROServiceQuery::queryOptions();
    options.cancel = cancel;
    const net::HttpResponse response = net::HttpClient(options).download(inquiry.url, savePath);
    QFile listFile(savePath);
    const bool opened = response.ok() && listFile.open(QIODevice::ReadOnly);
    const QByteArray bytes = opened ? listFile.readAll() : QByteArray();
    listFile.close();
    QFile::remove(savePath);
    finding.listed = -1;
    if (!opened)
        return finding;
    // The conversion to QString is what runs the decoder; hasError() tells nothing before it.
    QStringDecoder decoder(QStringDecoder::Utf8);
    (void)QString(decoder.decode(bytes));
    finding.listed = -2;
    if (decoder.hasError())
        return finding;
    XmlDocument::Options parseOptions;
    parseOptions.tidy = true;
    const std::unique_ptr<XmlDocument> doc = XmlDocument::fromData(bytes, parseOptions);
    finding.listed = -3;
    if (!doc)
        return finding;
    const std::vector<XmlNode> checks = doc->nodesForXPath(QStringLiteral("/update/check"));
    finding.listed = -4;
    if (checks.empty())
        return finding;
    finding.listed = -5;
    if (!inquiry.hasIds)
        return finding;

    // The loops don't stop at the first match: when several modules fit, the last one decides the
    // version, the address and the checksum.
    bool found = false;
    for (const XmlNode& check : checks) {
        if (!exactlyAllOrSame(check.attributeForName(QStringLiteral("office")), inquiry.officeId)
            || !exactlyAllOrSame(check.attributeForName(QStringLiteral("language")), inquiry.languageId))
            continue;
        for (const XmlNode& module : check.childElements()) {
            if (module.attributeForName(QStringLiteral("os")) != QLatin1String("M"))
                continue;
            found = true;
            finding.version = module.attributeForName(QStringLiteral("version"));
            // The address and the checksum come from the module's first child element. Without a
            // child both are cleared, so that values from an earlier match don't stay with this
            // version.
            const std::vector<XmlNode> package = module.childElements();
            finding.downloadPath = package.empty() ? QString() : package.front().attributeForName(QStringLiteral("url"));
            finding.checksum = package.empty() ? QString() : package.front().attributeForName(QStringLiteral("checksum"));
        }
    }
    // The form of the version is tested before anything else about the offer, because it later
    // becomes part of a folder name. With ours at 2.0.5, an offered 2.1.0 gives 1 and an offered
    // 2.0.5 gives 0.
    if (!found)
        finding.listed = 0;
    else if (!KROUpdateWindowController::isPlainVersion(finding.version))
        finding.listed = KROUpdateWindowController::kRefused;
    else if (finding.downloadPath.isEmpty())
        finding.listed = -6;
    else
        finding.listed = StringExtensions::compareVersion(finding.version, inquiry.version) == OrderedDescending ? 1 : 0;
    return finding;
}

// Asks the order server whether the update is compulsory. Each failure, from a missing address to
// an answer that doesn't fit, counts as not required, so a silent server can't force the update.
bool readRequirement(const RequireInquiry& inquiry)
{
    if (inquiry.orderUrl.isEmpty())
        return false;
    qint64 errNum = 0;
    const std::unique_ptr<XmlDocument> doc = LOROrderAPI::postTo(inquiry.orderUrl, inquiry.fields, &errNum);
    if (!doc)
        return false;
    const XmlNode root = doc->rootElement();
    bool hasResult = false;
    const QString result = root.attributeForName(QStringLiteral("result"), &hasResult);
    // The attribute must be present as well as 0, so that an answer without a result isn't taken
    // for success.
    if (!hasResult || StringExtensions::intValue(result) != 0)
        return false;
    const std::vector<XmlNode> modules = root.elementsForName(QStringLiteral("module"));
    const int count = StringExtensions::intValue(root.attributeForName(QStringLiteral("modcount")));
    // The stated count has to agree with the elements found. One module was asked about, so the
    // first one is the answer.
    if (modules.empty() || qsizetype(modules.size()) != count)
        return false;
    return StringExtensions::intValue(modules.front().attributeForName(QStringLiteral("requireUpdate"))) == 1;
}

} // namespace

// The download thread later reads the address, the version and the checksum from these members, so
// this has to happen before clickUpdate can start it.
void KROUpdateWindowController::adopt(const Finding& finding)
{
    foundVersion_ = finding.version;
    downloadPath_ = finding.downloadPath;
    checksum_ = finding.checksum;
    required_ = finding.required;
}

int KROUpdateWindowController::checkNewVersion()
{
    isDownloadXmlFile_ = true;
    // Asked and read off the window's thread, which keeps serving its windows meanwhile.
    const ListInquiry inquiry = listInquiry(delegate_);
    Finding finding;
    // The call returns only when the reading is done, so the references to the local variables
    // hold.
    runAwayFromMainThreadAndWait([&finding, &inquiry] { finding = readList(inquiry, nullptr); });
    isDownloadXmlFile_ = false;
    adopt(finding);
    return finding.listed;
}

// Changes nothing in the window; checkUpdate puts the answer into the Finding it builds.
bool KROUpdateWindowController::queryRequireUpdate() const
{
    const RequireInquiry inquiry = requireInquiry(delegate_);
    bool required = false;
    runAwayFromMainThreadAndWait([&required, &inquiry] { required = readRequirement(inquiry); });
    return required;
}

std::function<KROUpdateWindowController::Finding(const std::atomic<bool>&)>
KROUpdateWindowController::finder(const KROAppllicationDelegate& delegate)
{
    // Both inquiries are made now and copied into the function, which can then run on a worker
    // without the delegate.
    return [list = listInquiry(delegate), require = requireInquiry(delegate)](const std::atomic<bool>& cancel) {
        Finding finding = readList(list, &cancel);
        // The second request is spared when there is no newer version or the work has been
        // cancelled.
        if (finding.listed > 0 && !cancel)
            finding.required = readRequirement(require);
        return finding;
    };
}

int KROUpdateWindowController::checkUpdate()
{
    const int listed = checkNewVersion();
    // Tested ahead of the plain return below, so that a refused offer is also logged and reported.
    if (listed == kRefused)
        return refuseOffer();
    if (listed <= 0)
        return listed;
    Finding finding{listed, foundVersion_, downloadPath_, checksum_, queryRequireUpdate()};
    return checkUpdate(finding);
}

// Gives back the list's code when there is nothing to offer. After the window it is the unpacking
// result, 2, -7 or kRefused, or else 4 for a required and 3 for an optional update that was not
// carried out.
int KROUpdateWindowController::checkUpdate(const Finding& finding)
{
    adopt(finding);
    if (finding.listed == kRefused)
        return refuseOffer();
    if (finding.listed <= 0)
        return finding.listed;
    guidance_->setText(localizedString(required_ ? QStringLiteral("STR_UPDATE_FORCING_UPDATE")
                                                 : QStringLiteral("STR_UPDATE_UPDATE")));
    windowShown_ = true;
    const int code = exec();
    hide();
    // Ends a download that is still running, and after it unpackResult_ and installFolder_ are no
    // longer written.
    stopDownloadThread();
    // kModalAbort is how unpackInBackground ends the dialog, and the flag confirms that a result
    // was stored. The user's own ways out pass 0 to done().
    if (code == kModalAbort && isAutoInstall_)
        return report(unpackResult_);
    return required_ ? 4 : 3;
}

void KROUpdateWindowController::checkUpdateLater(KROAppllicationDelegate& delegate, KROServiceWorker& worker,
                                                 std::function<void(int)> done)
{
    worker.run([find = finder(delegate), &delegate, done = std::move(done)](const std::atomic<bool>& cancel) {
        const Finding finding = find(cancel);
        return KROServiceWorker::Delivery([finding, &delegate, done] {
            // Without an offer no window is built. A refused one goes on, because refuseOffer
            // needs a window object for its log entry and message.
            if (finding.listed <= 0 && finding.listed != kRefused) {
                done(finding.listed);
                return;
            }
            KROUpdateWindowController window(delegate);
            done(window.checkUpdate(finding));
        });
    });
}

void KROUpdateWindowController::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Q_EMIT windowShown();
}

void KROUpdateWindowController::clickUpdate()
{
    // One window makes one download. The thread stays joinable after it has ended, so a further
    // click has no effect.
    if (thread_.joinable())
        return;
    updateButton_->setEnabled(false);
    closeButton_->hide();
    stopButton_->show();
    guidance_->setText(localizedString(QStringLiteral("STR_UPDATE_DWONLOAD")));
    // Busy until the first progress call with a known total sets a real range.
    progress_->setRange(0, 0);
    progress_->show();
    delegate_.openServiceLink(QStringLiteral("4108"));
    // Reset before the thread exists, because it reads these flags from its first step on.
    isError_ = false;
    isCancel_ = false;
    cancelTransfer_ = false;
    thread_ = std::thread([this] { runDownload(); });
}

// Runs on the download thread and, after a complete transfer, carries on with the unpacking there.
// Failures are shown by way of a queued call.
void KROUpdateWindowController::runDownload()
{
    // A folder of this check's own inside the run's private folder; the name is ours.
    const QString folder = KROUtilsFiles::tempFilePath();
    QDir().mkpath(folder);
    downloadSavePath_ = folder + QStringLiteral("/update.zip");
    isDownload_ = true;
    // -1 stands for a size not yet known, and stays when the server doesn't state one.
    downloadAllSize_ = -1;
    downloadSize_ = 0;
    bool rangeSet = false;
    net::HttpOptions options;
    options.timeoutMs = 0; // an archive may take long; the stop button ends a stalled one
    options.connectTimeoutMs = KROServiceQuery::kTimeoutMs;
    options.bypassCache = true;
    // 4 GiB, or 4294967296 bytes, as the upper limit of one archive.
    options.maxResponseBytes = 4ll * 1024 * 1024 * 1024;
    // The bar belongs to the window's thread, so its changes are queued. Blocking in here is what
    // holds the transfer while the user is being asked.
    const auto progress = [this, &rangeSet](qint64 received, qint64 total) {
        downloadAllSize_ = total > 0 ? total : -1;
        downloadSize_ = received;
        if (total > 0 && !rangeSet) {
            rangeSet = true;
            // The bar counts in int. For a total of 3221225472 bytes the end is cut to 2147483647,
            // and the values are cut the same way, so it stands full from there on.
            runQueued(
                this, [this, total] { progress_->setRange(0, int(std::min<qint64>(total, INT_MAX))); });
        }
        if (total > 0)
            runQueued(
                this, [this, received] { progress_->setValue(int(std::min<qint64>(received, INT_MAX))); });
        // The question whether to stop is open: the transfer waits for the answer.
        while (isStop_ && !cancelTransfer_)
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
    };
    // The archive's address is the service's and its bytes are checked against the listed
    // checksum: a mirror on another host may serve it.
    options.followRedirectsToOtherHosts = true;
    const net::HttpResponse response =
        net::HttpClient(options).download(downloadPath_, downloadSavePath_, progress, &cancelTransfer_);
    if (response.ok() && !isCancel_) {
        isDownload_ = false;
        unpackInBackground();
        return;
    }
    isDownload_ = false;
    // When the user has stopped the download the dialog is already ending, so no failure is shown.
    if (isCancel_ || cancelTransfer_)
        return;
    isError_ = true;
    // A missing archive gets a message of its own; other failures share the general one.
    const bool missing = response.error == net::HttpError::HttpStatus && response.status == 404;
    runQueued(
        this,
        [this, missing] {
            progress_->hide();
            guidance_->setText(localizedString(missing ? QStringLiteral("STR_UPDATE_ERR_URL_NOT_EXIST")
                                                       : QStringLiteral("STR_UPDATE_FAIL")));
            Q_EMIT downloadFailed();
        });
}

void KROUpdateWindowController::unpackInBackground()
{
    runQueued(this, [this] {
        guidance_->setText(localizedString(QStringLiteral("STR_UPDATE_UNPACK")));
        progress_->setRange(0, 0);
    });
    // The bar counts in kilobytes, so that gigabytes fit its range.
    qint64 shownTotal = -1;
    // Called for each block written. The range is queued again only when the total in kilobytes
    // changes, and the initial -1 makes the first call set it. While the stop question is open the
    // wait in here pauses the extraction.
    const UnpackProgress progress = [this, &shownTotal](qint64 written, qint64 total) {
        if (total / 1024 != shownTotal) {
            shownTotal = total / 1024;
            runQueued(this, [this, range = int(std::min<qint64>(shownTotal, INT_MAX))] { progress_->setRange(0, range); });
        }
        runQueued(this, [this, value = int(std::min<qint64>(written / 1024, INT_MAX))] { progress_->setValue(value); });
        while (isStop_ && !cancelTransfer_)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    const int result = unpack(&cancelTransfer_, progress);
    // The question whether to stop may still be open: its answer decides.
    while (isStop_ && !cancelTransfer_)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (isCancel_ || cancelTransfer_) {
        // Result 2 means that a finished folder exists; a stop decided this late removes it. With
        // other results extractArchive has already cleaned up.
        if (result == 2)
            QDir(installFolder_).removeRecursively();
        installFolder_.clear();
        return;
    }
    // Stored before isAutoInstall_, the flag that tells checkUpdate there is a result to report
    // and clickCancel that it is too late to stop.
    unpackResult_ = result;
    isAutoInstall_ = true;
    runQueued(this, [this] { done(kModalAbort); });
}

void KROUpdateWindowController::stopDownloadThread()
{
    if (!thread_.joinable())
        return;
    // Once the archive is unpacked nothing is left to cancel. Before that, the flag ends the
    // transfer, the extraction and the loops that wait for the stop question, without which the
    // join could not return.
    if (!isAutoInstall_)
        cancelTransfer_ = true;
    thread_.join();
}

void KROUpdateWindowController::clickCancel()
{
    // After a failed download nothing is left to stop, so the button closes the window without
    // asking.
    if (!isError_) {
        // Holds the thread in its progress calls while the handler waits for an answer. No handler
        // counts as an answer not to stop.
        isStop_ = true;
        const bool stop = questionHandler_ && questionHandler_(localizedString(QStringLiteral("STR_UPDATE_TITLE")),
                                                               localizedString(QStringLiteral("STR_UPDATE_CANCEL_ALERT")));
        isStop_ = false;
        // The archive was unpacked while the question was open: that ending stands.
        if (!stop || isAutoInstall_)
            return;
        stopButton_->setEnabled(false);
        // isCancel_ keeps runDownload from unpacking or showing a failure; cancelTransfer_ is what
        // the transfer and the extraction watch.
        isCancel_ = true;
        cancelTransfer_ = true;
    }
    done(0);
}

void KROUpdateWindowController::clickClose()
{
    progress_->hide();
    done(0);
}

// Closing by the window's frame asks nothing. checkUpdate cancels a running download once exec()
// has returned.
void KROUpdateWindowController::closeEvent(QCloseEvent* event)
{
    isDownload_ = false;
    isDownloadXmlFile_ = false;
    event->accept();
    done(0);
}

// Escape arrives here in a QDialog and ends it without the stop question, as closing does.
void KROUpdateWindowController::reject() { done(0); }

// Does the unpacking on the calling thread, with no way to stop it. It needs the archive path from
// a download and the version and checksum from a check.
int KROUpdateWindowController::install() { return report(unpack(nullptr, {})); }

// Verifies the downloaded archive and extracts it: 2 with installFolder_ set, -7 for a wrong
// checksum, kRefused with refusal_ set otherwise. The archive is deleted whichever way it ends, so
// a second call needs a new download.
int KROUpdateWindowController::unpack(const std::atomic<bool>* cancel, const UnpackProgress& progress)
{
    refusal_ = Refusal::None;
    const QString digest = KROSha256::getFileSha256(downloadSavePath_);
    // An empty digest is refused by itself, so that it can't match an empty checksum in the list.
    if (digest.isEmpty() || digest.compare(checksum_, Qt::CaseInsensitive) != 0) {
        QFile::remove(downloadSavePath_);
        refusal_ = Refusal::Checksum;
        KROUtilsPaths::writeKROLog(QStringLiteral("Software update refused: the archive's checksum does not match the list"));
        return -7;
    }
    const std::optional<QString> folder = newInstallFolder(foundVersion_);
    // newInstallFolder gives nothing for two reasons, a version it won't use as a name or no free
    // place, and each has its own message.
    Refusal why = folder ? Refusal::None : isPlainVersion(foundVersion_) ? Refusal::CannotWrite : Refusal::NotAVersion;
    const bool extracted = folder && extractArchive(downloadSavePath_, *folder, cancel, progress, &why);
    QFile::remove(downloadSavePath_);
    if (!extracted) {
        refusal_ = why;
        // A stop is the user's own wish and is not logged as a refusal.
        if (why != Refusal::Stopped)
            KROUtilsPaths::writeKROLog(QStringLiteral("Software update refused: ") + refusalMessage(why));
        return kRefused;
    }
    installFolder_ = *folder;
    return 2;
}

int KROUpdateWindowController::refuseOffer()
{
    refusal_ = Refusal::NotAVersion;
    // The text is the service's: only its printable part is logged, and only so much.
    QString shown = foundVersion_.left(kMaxVersionLength * 2);
    // A line break in the text would otherwise split the log entry; each unprintable character
    // becomes a question mark.
    for (QChar& c : shown)
        if (!c.isPrint())
            c = QLatin1Char('?');
    KROUtilsPaths::writeKROLog(QStringLiteral("Software update refused: the offered version \"%1\" is no version number")
                                   .arg(shown));
    return report(kRefused);
}

// Tells the user how the update ended and passes the result through unchanged, so callers can
// return it directly. A stopped run is not announced.
int KROUpdateWindowController::report(int result)
{
    if (!delegate_.alertHandler())
        return result;
    const QString title = localizedString(QStringLiteral("STR_UPDATE_TITLE"));
    const QString ok = localizedString(QStringLiteral("STR_UPDATE_USE_NEWVERSION_OK_BTN"));
    if ((result == -7 || result == kRefused) && refusal_ != Refusal::Stopped && refusal_ != Refusal::None)
        delegate_.alertHandler()(title, refusalMessage(refusal_), ok);
    else if (result == 2)
        delegate_.alertHandler()(title,
                                 localizedString(QStringLiteral("STR_UPDATE_SAVED_FOLDER")).replace(QStringLiteral("%@"), installFolder_),
                                 ok);
    return result;
}

QString KROUpdateWindowController::refusalMessage(Refusal why)
{
    // Also the text for Damaged, None and Stopped. The switch has no default, so that a compiler
    // can warn when a new reason is left out.
    const char* key = "STR_UPDATE_REFUSED_DAMAGED";
    switch (why) {
    case Refusal::NotAVersion: key = "STR_UPDATE_REFUSED_VERSION"; break;
    case Refusal::Outside: key = "STR_UPDATE_REFUSED_OUTSIDE"; break;
    case Refusal::TooLarge: key = "STR_UPDATE_REFUSED_TOO_LARGE"; break;
    case Refusal::Checksum: key = "STR_UPDATE_REFUSED_CHECKSUM"; break;
    case Refusal::CannotWrite: key = "STR_UPDATE_REFUSED_CANNOT_WRITE"; break;
    case Refusal::Damaged:
    case Refusal::None:
    case Refusal::Stopped: break;
    }
    return localizedString(QLatin1String(key));
}

// Accepts groups of digits separated by single dots, such as "2.10.3", and refuses "", ".1",
// "2..1" and "2.". No separator or space can therefore get into the folder name built from it.
bool KROUpdateWindowController::isPlainVersion(const QString& version)
{
    if (version.isEmpty() || version.size() > kMaxVersionLength)
        return false;
    // True while the current group has no digit yet: that turns down a dot at the start or after
    // another dot, and at the end a trailing one.
    bool partEmpty = true;
    for (const QChar c : version) {
        if (c == QLatin1Char('.')) {
            if (partEmpty)
                return false;
            partEmpty = true;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            // The comparison with '0' and '9' admits ASCII digits alone; QChar::isDigit would
            // accept those of other scripts too.
            partEmpty = false;
        } else {
            return false;
        }
    }
    return !partEmpty;
}

// Chooses a free name and creates nothing. For version 2.1 the names tried are "Lumora Editor
// 2.1", "Lumora Editor 2.1 (2)" and so on up to "(999)". Should the name be taken before the
// extraction starts, extractArchive finds that out.
std::optional<QString> KROUpdateWindowController::newInstallFolder(const QString& version, const QString& downloads)
{
    if (!isPlainVersion(version))
        return std::nullopt;
    QString base = downloads.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) : downloads;
    if (base.isEmpty())
        base = QDir::homePath();
    const QString stem = QStringLiteral("Lumora Editor ") + version;
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? stem : stem + QStringLiteral(" (%1)").arg(n);
        // One name directly inside the folder, checked as the archive's entries are.
        const std::optional<QString> folder = safeJoinPath(base, name);
        if (!folder || QFileInfo(*folder).path() != QDir::cleanPath(base))
            return std::nullopt;
        // Anything of that name, a link included (lstat does not follow it), takes it.
        struct stat st {};
        // Only "no such entry" makes a name free. Another lstat error leaves it unclear what is
        // there, so the next name is tried.
        if (::lstat(QFile::encodeName(*folder).constData(), &st) != 0 && errno == ENOENT)
            return folder;
    }
    return std::nullopt;
}

// The archive's size times the ratio, but at least the allowance and at most the maximum. If those
// were 100, 50 MB and 4 GB, an archive of 100 KB would get 50 MB, one of 1 MB would get 100 MB and
// one of 1 GB would get 4 GB. The comparison divides first so that the product can't overflow.
qint64 KROUpdateWindowController::unpackBudget(qint64 archiveSize)
{
    const qint64 byRatio = archiveSize > kMaxUnpackedBytes / kMaxUnpackRatio ? kMaxUnpackedBytes
                                                                            : archiveSize * kMaxUnpackRatio;
    return std::min(kMaxUnpackedBytes, std::max(kUnpackAllowance, byRatio));
}

// Surveys the archive, creates `folder` and extracts entry after entry. True means that every
// entry was written; on false `why`, if given, holds the reason.
bool KROUpdateWindowController::extractArchive(const QString& archivePath, const QString& folder,
                                               const std::atomic<bool>* cancel, const UnpackProgress& progress,
                                               Refusal* why)
{
    Unpacking unpacking;
    // Every way out goes through here, so that `why` is filled each time; a failure without a
    // recorded reason counts as a damaged archive.
    const auto finish = [&](bool ok) {
        if (why)
            *why = ok ? Refusal::None : (unpacking.why == Refusal::None ? Refusal::Damaged : unpacking.why);
        return ok;
    };
    // Determined before anything is created, since afterwards it could no longer be told which
    // parent folders are new.
    const QString made = firstMissingFolder(folder);
    // Only into a folder of its own: one that a failure can take away whole.
    if (made.isEmpty())
        return finish(unpacking.refuse(Refusal::CannotWrite));
    const QByteArray path = QFile::encodeName(archivePath);
    unzFile zip = unzOpen64(path.constData());
    if (!zip)
        return finish(unpacking.refuse(Refusal::Damaged));
    unpacking.budget = unpackBudget(QFileInfo(archivePath).size());
    unpacking.cancel = cancel;
    unpacking.progress = &progress;
    // Names, sizes, entries and depth are refused as the directory states them, before anything
    // is written. The folder itself is made fresh: mkdir fails on anything already there.
    bool ok = survey(zip, unpacking);
    if (ok) {
        const QString parent = QFileInfo(folder).absolutePath();
        // The parents may exist already, but the last folder has to be new: mkdir, unlike mkpath,
        // fails when something has taken the name in the meantime.
        ok = (QDir().mkpath(parent) && ::mkdir(QFile::encodeName(folder).constData(), 0755) == 0)
             || unpacking.refuse(Refusal::CannotWrite);
    }
    // survey has moved through the whole directory, so the position goes back to the first entry.
    int step = ok ? unzGoToFirstFile(zip) : UNZ_OK;
    while (ok) {
        if (step != UNZ_OK) {
            // Reaching the end of the list is the normal way out; another code means the directory
            // could not be read further.
            ok = step == UNZ_END_OF_LIST_OF_FILE || unpacking.refuse(Refusal::Damaged);
            break;
        }
        // Cancelling is tested between entries as well, because folders and empty files may never
        // reach the test in the copying loop.
        ok = (!unpacking.cancelled() || unpacking.refuse(Refusal::Stopped)) && extractCurrentEntry(zip, folder, unpacking);
        if (ok)
            step = unzGoToNextFile(zip);
    }
    unzClose(zip);
    // Removes from the highest folder that was missing before, so that newly made parents go too.
    // The tests keep it from running when nothing was created or a link stands there.
    if (!ok && QFileInfo(made).isDir() && !QFileInfo(made).isSymLink())
        QDir(made).removeRecursively();
    return finish(ok);
}

} // namespace lumora
