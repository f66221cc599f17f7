#pragma once

#include <QVariantMap>
#include <QWidget>

#include <vector>

class QLabel;

namespace lumora {

class MouseOverButton;
class ProductSelectionHost;

// The page-count step: a picture of the chosen product, a column of page-count buttons from the
// page file of the chosen type and size (the file's first page count at the top) and the
// create-book button, which reports the chosen page code with "NextPageView".
class NewSelectStepBookPageController : public QWidget {
    Q_OBJECT
public:
    explicit NewSelectStepBookPageController(ProductSelectionHost* host, QWidget* parent = nullptr);
    ~NewSelectStepBookPageController() override;

    void setBookType(const QString& bookType, const QString& bookSize, const QString& bookFinish);
    void buttonActions(int tag);
    void clickCreateBook();

    const QVariantMap& bookPageDict() const { return bookPageDict_; }
    const std::vector<MouseOverButton*>& buttons() const { return buttons_; }
    MouseOverButton* createBookButton() const { return btnCreateBook_; }
    int selectIndex() const { return selectIndex_; }

private:
    bool readBookXML(const QString& bookType, const QString& bookSize, const QString& bookFinish, bool isTemplate);
    void setImageAndCreateControls(const QString& groupName);

    ProductSelectionHost* host_;
    QVariantMap bookPageDict_;
    std::vector<MouseOverButton*> buttons_;
    int selectIndex_ = -1;
    MouseOverButton* btnCreateBook_ = nullptr;
    QLabel* bgBookPageImageView_ = nullptr;
    QLabel* thumbnailImageView_ = nullptr;
    QLabel* txtGroupName_ = nullptr;
    QString templatePageCode_;
    bool isTemplate_ = false;
};

} // namespace lumora
