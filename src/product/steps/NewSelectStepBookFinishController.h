#pragma once

#include <QVariantMap>
#include <QWidget>

#include <vector>

class QLabel;

namespace lumora {

class MouseOverButton;
class ProductSelectionHost;

// The finish step: the finishes of the chosen book type as a centred row of picture buttons over
// the step's background picture. The choice goes to the window as "NextPageView" with "key" (the
// finish code) and "index" (its position in the finish file).
class NewSelectStepBookFinishController : public QWidget {
    Q_OBJECT
public:
    explicit NewSelectStepBookFinishController(ProductSelectionHost* host, QWidget* parent = nullptr);

    void setBookType(const QString& bookType);
    void createButtonsAndSetImage();
    void buttonActions(int tag);

    const QVariantMap& bookFinishDict() const { return bookFinishDict_; }
    const std::vector<MouseOverButton*>& buttons() const { return buttons_; }
    QLabel* backgroundView() const { return bgImageView_; }

private:
    ProductSelectionHost* host_;
    QVariantMap bookFinishDict_;
    std::vector<MouseOverButton*> buttons_;
    QLabel* bgImageView_ = nullptr;
};

} // namespace lumora
