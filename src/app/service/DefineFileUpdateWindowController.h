#pragma once

#include <QDialog>
#include <QByteArray>
#include <QList>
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

// The definition-file update: asks the service for the current list ("XMLUPD"), compares it
// with the versions and checksums of the files in the definition folder "root", and when any
// is outdated or damaged fetches the replacements in a modal window, verifies each by its
// SHA-256 and only when all arrived intact puts them into "root". The language and office
// lists are renewed first and alone; the other files wait for the next check.
//
// Results of checkUpdate: -1 the list could not be fetched or a download of the window failed;
// -2, -3 the list is no UTF-8 text or does not parse; -4 no language or office is stored; 0
// nothing to renew; 1 files were renewed.
class DefineFileUpdateWindowController : public QDialog {
    Q_OBJECT
public:
    struct DownloadEntry {
        QString url;
        QString target;   // inside "root"
        QString temp;     // inside the download folder
        QString checksum; // SHA-256, hexadecimal
    };

    explicit DefineFileUpdateWindowController(KROAppllicationDelegate& delegate, QWidget* parent = nullptr);
    ~DefineFileUpdateWindowController() override;

    // Called on the main thread, it fetches and reads the list on a thread of its own while the
    // windows keep painting and the timers firing (the user's input waits).
    int checkUpdate();
    // The same with the list already fetched (nothing: it could not be).
    int checkUpdate(const std::optional<QByteArray>& list, bool fetched);
    // The list query with its address taken now, for a thread of its own.
    static std::function<std::optional<QByteArray>(const std::atomic<bool>& cancel)>
    listFetcher(const KROAppllicationDelegate& delegate);
    // The list query and its reading on the worker, the comparison and the window on the main
    // thread; `done` gets checkUpdate's result there. The delegate outlives the worker.
    static void checkUpdateLater(KROAppllicationDelegate& delegate, KROServiceWorker& worker,
                                 std::function<void(int)> done);
    // -4 to -1 as above, 0 nothing to do, 1 the update list holds entries.
    int checkDefineFileVersion();
    int checkDefineFileVersion(const std::optional<QByteArray>& list);
    const QList<DownloadEntry>& updateList() const { return updateList_; }
    bool windowWasShown() const { return windowShown_; }
    bool isError() const { return isError_; }
    QString guidanceText() const;

    // --- the window ---
    void clickOk();
    void clickConfirm();

Q_SIGNALS:
    // The downloads ended (on the main thread); the OK button is shown.
    void downloadFinished(bool succeeded);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // A definition file the list names, with the files to fetch for it.
    struct ListedItem {
        QString url;
        QString target;
        QString checksum;
    };
    struct ListedDefinition {
        QString id;
        QString version;
        QList<ListedItem> items;
    };
    // What the list holds for one language and office: `result` 0 when it was read, else -1 to
    // -3 as for checkUpdate. Made from the bytes alone, on any thread.
    struct ListReading {
        QString languageId;
        QString officeId;
        int result = -1;
        std::optional<ListedDefinition> language;
        std::optional<ListedDefinition> office;
        QList<ListedDefinition> others;
    };
    static ListReading readList(const std::optional<QByteArray>& list, const QString& languageId,
                                const QString& officeId);
    // The comparison with the definition folder; `reading` is made again when it was made for
    // another language or office than the one stored now, or not at all.
    int checkListed(const std::optional<QByteArray>& list, std::optional<ListReading> reading);
    int showUpdate(const std::function<int()>& check);

    void buildWindow();
    static std::optional<QByteArray> fetchList(const QString& url, const std::atomic<bool>* cancel);
    static bool hasLanguageAndOffice();
    void startDownloadThread();
    void runDownloads();
    void finishDownloads(bool succeeded);

    KROAppllicationDelegate& delegate_;
    QList<DownloadEntry> updateList_;
    std::atomic<bool> isDownloadXmlFile_{false};
    std::atomic<bool> isError_{false};
    QString rootFolder_;
    QString cacheFolder_;
    bool windowShown_ = false;
    std::thread thread_;

    QLabel* guidance_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* confirmButton_ = nullptr;
};

} // namespace lumora
