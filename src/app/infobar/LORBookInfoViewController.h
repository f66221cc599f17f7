#pragma once

#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

namespace lumora {

class BookChangeImageView;
class MouseOverButton;

// The open book's type, size and page count beside the button that converts the book to
// another product.
class LORBookInfoViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxViewWidth = 100;

    explicit LORBookInfoViewController(QWidget* parent = nullptr);

    // "BookTypeValue", "SizeValue", "PageValue" through the character-set table, the non-empty
    // ones in order, padded to three and joined with spaces.
    static QString albumInfoText(const QVariantMap& attributes, const std::function<QString(const QString&)>& charset);
    // The label's width for a text of `length` characters, at most the maximum view width.
    static int labelWidth(int length, int fontPointSize, int buttonWidth, int margin);

    // The stored book attributes; nothing while no book is open.
    void setAttributesProvider(std::function<std::optional<QVariantMap>()> provider) { attributes_ = std::move(provider); }
    void setConvertHandler(std::function<void()> handler) { convert_ = std::move(handler); }
    void updateAlbumInfo();
    void convertBookType();

    BookChangeImageView* labelView() const { return label_; }
    MouseOverButton* convertButton() const { return button_; }

private:
    void updateViewSize(int length);

    BookChangeImageView* label_ = nullptr;
    MouseOverButton* button_ = nullptr;
    int margin_ = 0;
    std::function<std::optional<QVariantMap>()> attributes_;
    std::function<void()> convert_;
};

} // namespace lumora
