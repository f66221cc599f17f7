#pragma once

#include <QDialog>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class QComboBox;
class QLabel;

namespace lumora {

class KROProductPictureLoader;
class MouseOverButton;
class ProductChangeHost;

// The older single-window choice of a new book's product: book type, size, finish and page
// count in chained pop-ups read from the book index (which must pass its checksum), the colour
// space following by itself, a product picture and price, and OK storing the product where the
// product-selection window stores it. Nothing in the program opens it. create() gives none
// (after the alert) when the book index is missing, fails its checksum or cannot be read.
class KRONewDocumentWindowController : public QDialog {
    Q_OBJECT
public:
    static std::unique_ptr<KRONewDocumentWindowController> create(ProductChangeHost* host, QWidget* parent = nullptr);
    ~KRONewDocumentWindowController() override;

    // The chain: `userIndex` the entry the user picked, -1 when the previous level hands on.
    void bookTypeChanged(int userIndex = -1);
    void bookSizeChanged(int userIndex = -1);
    void finishingChanged(int userIndex = -1);
    void pageNumberChanged(int userIndex = -1);
    void okButtonClicked();
    void cancelButtonClicked();
    void openPriceLink();
    int runModal();
    int retCode() const { return retCode_; }
    // The picture's name: type ("default" when empty), size and finish joined by "_".
    QString pictureName() const;

    const QVariantMap& bookIndexDict() const { return bookIndexDict_; }
    QComboBox* bookTypeButton() const { return typeBox_; }
    QComboBox* bookSizeButton() const { return sizeBox_; }
    QComboBox* finishingButton() const { return finishBox_; }
    QComboBox* pageNumberButton() const { return pageBox_; }
    QString priceText() const;
    bool isColorSpaceChosen() const { return colorChosen_; }
    QString colorSpaceCode() const { return colorCode_; }
    bool isFinishingChosen() const { return finish_.chosen; }
    bool isPageChosen() const { return page_.chosen; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KRONewDocumentWindowController(ProductChangeHost* host, QVariantMap bookIndex, QWidget* parent);
    struct Level {
        QVariantList list;
        QString code, raw;
        bool chosen = false;
    };
    void take(Level& level, QComboBox* box, int userIndex, const char* prefix);
    void rebuild(Level& next, QComboBox* box, const QVariantList& set, const char* prefix, bool reselect);
    void showPrice();
    void showPicture(const QString& path);

    ProductChangeHost* host_ = nullptr;
    QVariantMap bookIndexDict_;
    Level type_, size_, finish_, page_;
    QVariantList colorList_;
    QString colorCode_, colorRaw_, colorFile_;
    bool colorChosen_ = false;
    int retCode_ = 0;
    QComboBox* typeBox_ = nullptr;
    QComboBox* sizeBox_ = nullptr;
    QComboBox* finishBox_ = nullptr;
    QComboBox* pageBox_ = nullptr;
    QLabel* imageView_ = nullptr;
    QLabel* priceLbl_ = nullptr;
    QLabel* linkLbl_ = nullptr;
    MouseOverButton* freeLayoutButton_ = nullptr;
    MouseOverButton* cancelButton_ = nullptr;
    std::unique_ptr<KROProductPictureLoader> pictureLoader_;
};

} // namespace lumora
