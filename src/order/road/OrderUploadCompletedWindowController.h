#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace lumora {

// The window shown once both PDFs of an order are uploaded: it says that the order is finished
// on the service's web site and answers 1 (Open: go on to the site) or 0 (the closing button or
// the window's close box).
class OrderUploadCompletedWindowController : public QDialog {
    Q_OBJECT
public:
    explicit OrderUploadCompletedWindowController(QWidget* parent = nullptr);

    // Centres the window and runs it modally: 1 Open, 0 closed.
    int runModal();

    QPushButton* openButton() const { return openButton_; }
    QPushButton* closeButton() const { return closeButton_; }

public Q_SLOTS:
    void onOpenButton();
    void onCloseButton();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPushButton* openButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QLabel* guidanceLabel1_ = nullptr;
    QLabel* guidanceLabel2_ = nullptr;
    QLabel* imageIcon_ = nullptr;
    QLabel* bannerImageView1_ = nullptr;
    QLabel* bannerImageView2_ = nullptr;
};

} // namespace lumora
