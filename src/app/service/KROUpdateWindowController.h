#pragma once

#include <QDialog>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;

namespace lumora {

class KROAppllicationDelegate;
class KROServiceWorker;

// The software update: asks the service ("PGUPD") whether a newer version exists for the
// user's language and office and the order server whether it is required, offers it in a modal
// window, downloads the archive on a thread of its own with progress, verifies its SHA-256 and
// unpacks it there too, under the same progress and stop button, every entry confined and the
// whole within a size budget, into a new folder of the user's, which the window names.
// Nothing from the archive is executed or opened: the user installs it.
//
// The offered version must be a plain version (digits and dots): it names the folder, which is
// one fresh name directly inside the Downloads folder.
//
// Results of checkUpdate: -1 to -5 the list could not be fetched (-1), is no UTF-8 (-2), does not
// parse (-3), holds no "update/check" (-4), or no language or office is stored (-5); -6 a
// version without an address; -7 the archive's checksum did not match; -8 the offer or its
// archive was refused or could not be unpacked (its version is no version, it would write
// outside its folder, it is larger than allowed, it is damaged, or its folder could not be
// made); 0 no newer version; 2 the update was unpacked (the application ends); 3 an optional
// update was closed or stopped; 4 a required one was (the application ends). The user was told
// of -7 and -8 in plain words.
class KROUpdateWindowController : public QDialog {
    Q_OBJECT
public:
    // The end code the download thread gives the modal run once the archive has arrived.
    static constexpr int kModalAbort = -1000;

    using QuestionHandler = std::function<bool(const QString& title, const QString& message)>;

    explicit KROUpdateWindowController(KROAppllicationDelegate& delegate, QWidget* parent = nullptr);
    ~KROUpdateWindowController() override;

    int checkUpdate();

    // What the queries found: the list check's result (below), the version offered and whether
    // the order server requires it.
    struct Finding {
        int listed = -1;
        QString version;
        QString downloadPath;
        QString checksum;
        bool required = false;
    };
    // Both queries with what they ask taken now, for a thread of their own: a newer version
    // asks the order server too.
    static std::function<Finding(const std::atomic<bool>& cancel)> finder(const KROAppllicationDelegate& delegate);
    // The window for a finding; the result as checkUpdate's.
    int checkUpdate(const Finding& finding);
    // The queries on the worker, the window (when there is a newer version) on the main thread;
    // `done` gets checkUpdate's result there. The delegate outlives the worker.
    static void checkUpdateLater(KROAppllicationDelegate& delegate, KROServiceWorker& worker,
                                 std::function<void(int)> done);

    // The list check: 1 a newer version exists, 0 none, negative as above.
    int checkNewVersion();
    // Whether the order server requires the update; a failed query means it does not.
    bool queryRequireUpdate() const;
    // Verifies, unpacks and reports the downloaded archive: 2, -7 or -8.
    int install();

    // Why an offer or its archive was refused.
    enum class Refusal {
        None,
        NotAVersion,  // the offered version is no plain version
        Outside,      // an entry would be written outside the folder (absolute, "..", a link)
        TooLarge,     // past the size budget, the entry count or the nesting depth
        Damaged,      // not an archive, or an entry that cannot be read or whose checksum fails
        Checksum,     // the archive is not the one listed
        CannotWrite,  // the folder or a file could not be made
        Stopped,
    };
    static constexpr int kRefused = -8;
    // Digits and dots, at most kMaxVersionLength characters, no empty part.
    static bool isPlainVersion(const QString& version);
    static constexpr int kMaxVersionLength = 32;
    // The plain words for a refusal, as the alert shows them.
    static QString refusalMessage(Refusal why);
    // Where an update of `version` goes: "Lumora Editor <version>" directly inside `downloads`
    // (the user's Downloads folder when empty), with " (2)", " (3)" ... when that name is taken
    // by anything, a link included. Nothing when the version is no plain version.
    static std::optional<QString> newInstallFolder(const QString& version, const QString& downloads = {});

    // Most an archive may unpack to: its own size times kMaxUnpackRatio, at least
    // kUnpackAllowance, never more than kMaxUnpackedBytes. Every entry, and every folder that an
    // entry's name makes, costs at least kEntryCost (a block on the disk) against it; an archive
    // may make at most kMaxEntries entries and folders together, none nested deeper than
    // kMaxDepth.
    static constexpr qint64 kMaxUnpackedBytes = 4ll * 1024 * 1024 * 1024;
    static constexpr qint64 kMaxUnpackRatio = 50;
    static constexpr qint64 kUnpackAllowance = 16ll * 1024 * 1024;
    static constexpr qint64 kEntryCost = 4096;
    static constexpr int kMaxEntries = 20000;
    static constexpr int kMaxDepth = 32;
    static qint64 unpackBudget(qint64 archiveSize);
    using UnpackProgress = std::function<void(qint64 written, qint64 total)>;
    // Unpacks every entry of the zip archive into `folder`, which it makes and which must not
    // exist yet. Names, sizes, entry count and depth are checked on the whole directory before
    // anything is written. An absolute name, "..", a link, an entry that cannot be read, a
    // damaged entry, entries past the caps above, written bytes past the budget, or a set
    // `cancel` fail the whole extraction (false, with the reason in `why`), and nothing of it
    // stays: not the folder, nor the folders made above it.
    static bool extractArchive(const QString& archivePath, const QString& folder,
                               const std::atomic<bool>* cancel = nullptr, const UnpackProgress& progress = {},
                               Refusal* why = nullptr);
    // Why the last install or download was refused.
    Refusal refusal() const { return refusal_; }

    const QString& foundVersion() const { return foundVersion_; }
    const QString& downloadPath() const { return downloadPath_; }
    const QString& checksum() const { return checksum_; }
    // Where the last update was unpacked.
    const QString& installFolder() const { return installFolder_; }
    bool windowWasShown() const { return windowShown_; }
    bool isRequired() const { return required_; }
    QString guidanceText() const;

    // --- the window ---
    void clickUpdate();
    void clickClose();
    void clickCancel();
    // Asks whether to stop the download (Yes true); a message box unless replaced.
    void setQuestionHandler(QuestionHandler handler) { questionHandler_ = std::move(handler); }

Q_SIGNALS:
    // The window is up (its modal run has begun).
    void windowShown();
    // The archive download failed (on the main thread).
    void downloadFailed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void buildWindow();
    void adopt(const Finding& finding);
    void runDownload();
    void unpackInBackground();
    void stopDownloadThread();
    // The checksum check and the extraction (2, -7 or -8); on the download thread once the
    // archive is in, or at once from install(). The archive is deleted either way.
    int unpack(const std::atomic<bool>* cancel, const UnpackProgress& progress);
    // A refused offer: logged and told; kRefused.
    int refuseOffer();
    // The alert of an unpack's result, on the main thread; the result again.
    int report(int result);

    KROAppllicationDelegate& delegate_;
    std::atomic<bool> isDownload_{false};
    std::atomic<bool> isDownloadXmlFile_{false};
    std::atomic<bool> isAutoInstall_{false};
    std::atomic<bool> isCancel_{false};
    std::atomic<bool> isError_{false};
    std::atomic<bool> isStop_{false};
    std::atomic<bool> cancelTransfer_{false};
    QString downloadPath_;
    QString checksum_;
    QString downloadSavePath_;
    std::atomic<qint64> downloadAllSize_{-1};
    std::atomic<qint64> downloadSize_{0};
    QString foundVersion_;
    QString installFolder_;
    int unpackResult_ = kRefused;
    Refusal refusal_ = Refusal::None;
    bool required_ = false;
    bool windowShown_ = false;
    std::thread thread_;
    QuestionHandler questionHandler_;

    QLabel* guidance_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* updateButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
};

} // namespace lumora
