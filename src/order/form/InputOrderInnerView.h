#pragma once

#include "platform/NotificationCenter.h"

#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollArea;

namespace lumora {

class InputOrderInnerBottomView;
class InputOrderInnerTopView;
class InputOrderTextField;
class MouseOverButton;
class OrderOptionPictures;
class OrderOptionalItem;
class OrderPaymentPanel;

// The body of the order form: the upper block (purpose, club, the customer's name, post code,
// address lines, phone, birth date, sex, mail and the two boxes), the middle block (the other
// delivery address, shown while its box is on) and the lower block (payment, optional items,
// delivery date and time). It checks the entry in a fixed order and hands the body data to the
// order registration. Address lines stay separate fields; only the request joins them.
class InputOrderInnerView : public QWidget {
    Q_OBJECT
public:
    explicit InputOrderInnerView(QWidget* parent = nullptr);
    ~InputOrderInnerView() override;

    // Set-up: texts, pop-ups, payment and delivery, options, mail, blocks, prefill. Runs once.
    void awakeFromNib();

    // --- customer and addresses ---
    void pushPostCodeSearchBtn();
    void pushPostCodeSearch_OtherBtn();
    void changePostCode();
    void changePostCodeOther();
    void pushOtherAddressChk();
    void setHiddenMiddleView(bool hidden);
    void initBirthDatePop();
    void setDayByYear(qint64 year, qint64 month);
    void setDatePop();
    void setMailType(qint64 type);
    void checkPListData();
    // The input checks in their order; false after the first failing one's alert.
    bool checkInputData();
    // The number (1 to 14) of the first check that fails, 0 when none; `showAlert` shows it and
    // selects and scrolls to the field.
    int firstFailingCheck(bool showAlert);
    QVariantMap inputData() const;
    void clearCardData();

    // --- payment and delivery ---
    void pushPaymentRdoBtn(int tag);
    void setDeliveryPopsWithReset(bool reset);
    bool isPostCodeCorrect() const;
    void setDeliveryPopEnabled();
    void selectDeliveryDatePop();
    QString activePostCode() const;

    // --- optional items ---
    void createOptionalItems();
    void changeOptionSubtotal();
    QString createCachePathFromItemIndex(qint64 index) const;
    std::optional<QString> getGoodsCdFromUrl(const QString& url) const;
    void updateOptImage(qint64 index);
    void displayOptImage(const QString& path);
    bool displayOptDefaultImage();
    void viewScrolled();
    bool isOptionAreaExpanded() const { return _isOptionAreaExpanded; }
    qint64 optionSubtotal() const;
    const std::vector<std::unique_ptr<OrderOptionalItem>>& optionalItems() const { return _optionalItemArray; }
    QString currentImagePath() const { return _optCurrentImgPath; }
    OrderOptionPictures* pictures() const { return pictures_; }

    InputOrderInnerTopView* topView() const { return _topView; }
    QWidget* middleView() const { return _middleView; }
    InputOrderInnerBottomView* bottomView() const { return _bottomView; }
    OrderPaymentPanel* paymentPanel() const { return _paymentPanel; }
    // Where the body was last scrolled by the form: the top of the visible part, in the body.
    int visibleTop() const;

    // Option rows placed top-down under the option description: a name `width` points wide
    // (12 points) takes one line up to 186 points, more lines beyond; each row is 28 points plus
    // 17 per extra line.
    struct RowPlacement {
        int lines = 1;
        int nameTop = 0;
        int nameHeight = 17;
        int nameWidth = 0;
        int popTop = 0;
        int priceTop = 0;
    };
    static std::vector<RowPlacement> placeRows(const std::vector<double>& nameWidths, int* neededHeight);

private:
    void buildTopBlock();
    void buildMiddleBlock();
    void buildBottomBlock();
    void restack();
    QScrollArea* scrollArea() const;
    void scrollBottomTo(int bodyY);
    void focusField(QWidget* field);
    void fetchAddress(QLineEdit* zip1, QLineEdit* zip2, QLineEdit* adr1, QLineEdit* adr2);
    void setTextFieldScroll(const Notification& notification);
    void showOptImageOf(qint64 index, const QString& path);
    QRect rectInBody(const QWidget* widget) const;

    // --- blocks ---
    InputOrderInnerTopView* _topView = nullptr;
    QWidget* _middleView = nullptr;
    InputOrderInnerBottomView* _bottomView = nullptr;

    // --- upper block ---
    QLabel* _windowDscLbl = nullptr;
    QComboBox* _purposePop = nullptr;
    QCheckBox* _clubLumoraChk = nullptr;
    QLabel* _clubLumoraExpLbl = nullptr;
    InputOrderTextField* _lastNameTxt = nullptr;
    InputOrderTextField* _firstNameTxt = nullptr;
    InputOrderTextField* _lastNameKanaTxt = nullptr;
    InputOrderTextField* _firstNameKanaTxt = nullptr;
    InputOrderTextField* _postCodeTxt1 = nullptr;
    InputOrderTextField* _postCodeTxt2 = nullptr;
    MouseOverButton* _postCodeSearchBtn = nullptr;
    InputOrderTextField* _addressTxt1 = nullptr;
    InputOrderTextField* _addressTxt2 = nullptr;
    InputOrderTextField* _addressTxt3 = nullptr;
    InputOrderTextField* _telTxt1 = nullptr;
    InputOrderTextField* _telTxt2 = nullptr;
    InputOrderTextField* _telTxt3 = nullptr;
    QComboBox* _birthdayYearPop = nullptr;
    QComboBox* _birthdayMonPop = nullptr;
    QComboBox* _birthdayDayPop = nullptr;
    QRadioButton* _sexMale = nullptr;
    QRadioButton* _sexFemale = nullptr;
    InputOrderTextField* _mailTxt = nullptr;
    QCheckBox* _mailDeliveryChk = nullptr;
    QCheckBox* _postOtherAddressChk = nullptr;

    // --- middle block ---
    InputOrderTextField* _lastName_OtherTxt = nullptr;
    InputOrderTextField* _firstName_OtherTxt = nullptr;
    InputOrderTextField* _lastNameKana_OtherTxt = nullptr;
    InputOrderTextField* _firstNameKana_OtherTxt = nullptr;
    InputOrderTextField* _postCode_OtherTxt1 = nullptr;
    InputOrderTextField* _postCode_OtherTxt2 = nullptr;
    MouseOverButton* _postCodeSearch_OtherBtn = nullptr;
    InputOrderTextField* _address_OtherTxt1 = nullptr;
    InputOrderTextField* _address_OtherTxt2 = nullptr;
    InputOrderTextField* _address_OtherTxt3 = nullptr;
    InputOrderTextField* _tel_OtherTxt1 = nullptr;
    InputOrderTextField* _tel_OtherTxt2 = nullptr;
    InputOrderTextField* _tel_OtherTxt3 = nullptr;

    // --- lower block: payment and delivery ---
    OrderPaymentPanel* _paymentPanel = nullptr;
    QFrame* _deliverySeparatorLine = nullptr;
    QLabel* _deliveryLbl = nullptr;
    QLabel* _deliveryDscLbl = nullptr;
    QComboBox* _deliveryDatePop = nullptr;
    QComboBox* _deliveryTimePop = nullptr;
    std::optional<QVariantList> _deliveryInfoArray;
    std::optional<QString> _previousPostCode;

    // --- lower block: optional items ---
    QWidget* _optionArea = nullptr;
    QLabel* _optItemsLbl = nullptr;
    QLabel* _optDscLbl = nullptr;
    QLabel* _optDscLinkLbl = nullptr;
    QLabel* _optSubtotalLbl = nullptr;
    QLabel* _optSubtotalPriceLbl = nullptr;
    QLabel* _optItemImg = nullptr;
    std::vector<std::unique_ptr<OrderOptionalItem>> _optionalItemArray;
    QVariantList _optionalInfoArray;
    QString _optDefaultImgUrl;
    QString _optDefaultImgCachePath;
    QString _optCurrentImgPath;
    bool _isOptionAreaExpanded = false;
    OrderOptionPictures* pictures_ = nullptr;

    bool awake_ = false;
    std::vector<ObserverHandle> observers_;
};

} // namespace lumora
