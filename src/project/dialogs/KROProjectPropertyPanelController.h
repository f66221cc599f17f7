#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <mutex>

class QComboBox;
class QLabel;

namespace lumora {

class MouseOverButton;

// The modal panel that shows the open book's product: book type, size, page count and finish as
// read-only choices, the price of one copy, a link label and the product's picture. Everything
// comes from the chosen product in the user defaults ("BookAttributes").
//
// The picture is the file "<picture name>.jpg" in the product picture folder. A picture thread
// shows it when it is there, asks the service for the picture's address and checksum, and
// downloads it when the local file is missing or differs from the checksum. The download goes
// to a file of the panel's own fixed name and replaces the picture only after its SHA-256
// matched; a download that does not match is deleted and never shown. Without an answer the
// local picture, or "default.jpg", is shown. Closing the panel stops a running download at once;
// destroying it waits for the thread, which never outlives the panel.
class KROProjectPropertyPanelController : public QDialog {
    Q_OBJECT
public:
    static inline const QString kBookAttributes = QStringLiteral("BookAttributes");
    static inline const QString kDefaultPictureName = QStringLiteral("default");
    // Where a download is written until its checksum was verified.
    static inline const QString kDownloadFileName = QStringLiteral("ProductImage.download");
    static constexpr int kDownloadTimeoutMs = 5000;
    static constexpr qint64 kMaxPictureBytes = 32ll * 1024 * 1024;

    explicit KROProjectPropertyPanelController(QWidget* parent = nullptr);
    ~KROProjectPropertyPanelController() override;

    // Fills the panel and starts the picture thread (once).
    void awakeFromNib();
    // Sets up, centres and runs the panel; its return code.
    int runModal();
    int returnCode() const { return _returnCode; }

    void okButtonClicked();
    void cancelButtonClicked();

    // "<book type or default>[_<size>][_<finish>]" of the product.
    static QString productPictureName(const QVariantMap& bookAttributes);
    // The tax-included price of one copy, or "--円" when the product lists none.
    static QString priceText(const QVariantMap& bookAttributes);

    // ---- State, for the shell and tests ----
    bool isPictureThreadRunning() const { return _threadAlive.load(); }
    bool isDownloading() const { return _isDownloading.load(); }
    // The file whose picture is shown, empty before any.
    QString shownPicturePath() const { return _shownPicturePath; }
    QComboBox* bookTypePopUp() const { return _bookTypePopUp; }
    QComboBox* bookSizePopUp() const { return _bookSizePopUp; }
    QComboBox* pageNumberPopUp() const { return _pageNumberPopUp; }
    QComboBox* finishingPopUp() const { return _finishingPopUp; }
    QLabel* priceLabel() const { return _priceLabel; }
    QLabel* linkLabel() const { return _linkLabel; }
    QLabel* imageView() const { return _imageView; }
    MouseOverButton* okButton() const { return _freeLayoutButton; }
    MouseOverButton* backButton() const { return _backButton; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void buildWindow();
    void applySkin();
    void startDownload();
    // Reads the picture at `path` and hands it to the image view on the main thread.
    void showPicture(const QString& path);
    void windowWillClose();

    QComboBox* _bookTypePopUp = nullptr;
    QComboBox* _bookSizePopUp = nullptr;
    QComboBox* _pageNumberPopUp = nullptr;
    QComboBox* _finishingPopUp = nullptr;
    MouseOverButton* _freeLayoutButton = nullptr;
    MouseOverButton* _backButton = nullptr;
    QLabel* _imageView = nullptr;
    QLabel* _toolbarImageView = nullptr;
    QLabel* _priceLabel = nullptr;
    QLabel* _linkLabel = nullptr;

    int _returnCode = 0;
    bool _awake = false;
    bool _closed = false;
    QVariantMap _imageInfo;
    QString _shownPicturePath;
    std::atomic<bool> _isDownloading{false};
    std::atomic<bool> _threadRunning{false};
    std::atomic<bool> _threadCancel{false};
    std::atomic<bool> _downloadStop{false}; // ends a running transfer (closing, destruction)
    // From the thread's start to its very last step; the destructor waits for it.
    std::atomic<bool> _threadAlive{false};
    std::mutex _pictureMutex; // the move of a verified download and the reading of the picture
    QPointer<KROProjectPropertyPanelController> _self;
};

} // namespace lumora
