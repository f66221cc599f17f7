#pragma once

#include "product/change/ChangeBookSelectOffer.h"
#include "product/change/ChangeBookSelectResult.h"

#include <QDialog>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;

namespace lumora {

class KROProductPictureLoader;
class MouseOverButton;
class ProductChangeHost;

// The product-change window: the open book's product in four chained pop-ups (book type, size,
// finish, page count) from the offer of its book definition, the colour space following by
// itself, the product's picture and tax-included price, and OK with its checks and confirmation.
// Set up when made: the offer is read and the open book's product preselected (with the
// fall-back to the book's earlier choice while one level hands on to the next). The modal run
// ends with 1 after a confirmed OK, else 0; the results are then read with userDefaultDict,
// documentArray and convRuleArray. The template route uses it without showing it:
// setSelectFinishingInfo and setProcessing.
class ChangeBookSelectWindowController : public QDialog {
    Q_OBJECT
public:
    explicit ChangeBookSelectWindowController(ProductChangeHost* host, QWidget* parent = nullptr);
    ~ChangeBookSelectWindowController() override;

    // Level handlers: `userIndex` the entry the user picked, or -1 when one level hands on to
    // the next (the window itself is the sender).
    void bookTypeChanged(int userIndex = -1);
    void bookSizeChanged(int userIndex = -1);
    void finishingChanged(int userIndex = -1);
    void pageNumberChanged(int userIndex = -1);

    void okButtonClicked();
    void cancelButtonClicked();
    // The finish becomes the finish list's entry at position n + 1; nothing else changes.
    void setSelectFinishingInfo(int n);
    // Computes the three results from the current choice.
    void setProcessing();
    // Opens the price page of the service.
    void openPriceLink();

    QVariantMap userDefaultDict() const { return userDefaultDict_; }
    // Nothing before setProcessing or when no book definition fits.
    std::optional<QVariantList> documentArray() const { return documentArray_; }
    std::optional<QVariantList> convRuleArray() const { return convRuleArray_; }
    int retCode() const { return retCode_; }

    // --- the product picture download ---
    // The picture's name: the type code ("default" when empty, also put into the type field),
    // then "_" and the size and finish codes that are not empty.
    QString pictureName();
    // Starts the picture thread for the current choice (nothing in the program starts it; the
    // window shows the definition files' pictures).
    void startDownload();
    // Waits for a running picture thread.
    void waitPictureThread();

    // --- state, for the shell and the tests ---
    const ChangeBookSelectOffer& offer() const { return offer_; }
    const ChangeBookChoice& choice() const { return choice_; }
    bool isBookTypeSelected() const { return typeSelected_; }
    bool isBookSizeSelected() const { return sizeSelected_; }
    bool isBookFinishSelected() const { return finishSelected_; }
    bool isBookPageSelected() const { return pageSelected_; }
    bool isBookColorSpaceSelected() const { return colorSelected_; }
    const QVariantMap& beforeChangeBookDic() const { return beforeChangeBookDic_; }
    const QVariantList& selectedColorArray() const { return selectedColorArray_; }
    QComboBox* bookTypeButton() const { return typeBox_; }
    QComboBox* bookSizeButton() const { return sizeBox_; }
    QComboBox* finishingButton() const { return finishBox_; }
    QComboBox* pageNumberButton() const { return pageBox_; }
    QString priceText() const;
    QLabel* linkLabel() const { return linkLbl_; }
    // The file the picture view shows; empty while it shows none.
    QString shownPicturePath() const;
    MouseOverButton* okButton() const { return freeLayoutButton_; }
    MouseOverButton* cancelButton() const { return cancelButton_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Level;
    int handleLevel(Level& level, int userIndex);
    void fillList(Level& next, const QVariantList& set, bool chosen);
    void setColorSpaceButtonContent();
    void showPrice();
    void setImageView();
    void showPicture(const QString& path);
    void preselect();

    ProductChangeHost* host_ = nullptr;
    ChangeBookSelectOffer offer_;
    ChangeBookChoice choice_;
    bool typeSelected_ = false, sizeSelected_ = false, finishSelected_ = false, pageSelected_ = false,
         colorSelected_ = false;
    QVariantMap beforeChangeBookDic_;
    QVariantList typeList_, sizeList_, finishList_, pageList_;
    QVariantList selectedColorArray_;
    int retCode_ = 0;
    QVariantMap userDefaultDict_;
    std::optional<QVariantList> documentArray_;
    std::optional<QVariantList> convRuleArray_;

    QComboBox* typeBox_ = nullptr;
    QComboBox* sizeBox_ = nullptr;
    QComboBox* finishBox_ = nullptr;
    QComboBox* pageBox_ = nullptr;
    QLabel* imageView_ = nullptr;
    QLabel* priceLbl_ = nullptr;
    QLabel* linkLbl_ = nullptr;
    MouseOverButton* cancelButton_ = nullptr;
    MouseOverButton* freeLayoutButton_ = nullptr;
    QString shownPicture_;

    std::unique_ptr<KROProductPictureLoader> pictureLoader_;
};

} // namespace lumora
