#pragma once

#include "objects/KROBaseObject.h"
#include "objects/KROTextLayout.h"
#include "platform/gfx/Color.h"

#include <QFont>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace lumora {

class ColorRGB;
class KROImplaceTextView;

// A text of a book page: one plain text, one style for all of it. The rectangle always has the
// size of the laid-out text; resizing the rectangle changes the font size instead of wrapping.
class KROTextObject : public KROBaseObject {
public:
    KROTextObject();
    ~KROTextObject() override;

    // --- contract ---
    long objectType() const override { return kObjectTypeText; }
    bool canReverse() const override { return false; }
    // A fresh default record on every call: a text keeps no effect record.
    ImageEffect* imageEffect() const override;
    void setImageEffect(const ImageEffect&) override {}
    void setImageEffectParts(const ImageEffect&) override {}
    void setRect(const gfx::Rect& rect) override;
    void endHandringTracker() override;
    void setAttributes(const QVariantMap& attributes) override;
    QVariantMap attributes() const override;
    void setAttribute(const QVariant& value, const QString& key) override;
    QVariant attribute(const QString& key) const override;
    void changeColorSpace(const gfx::ColorSpacePtr& colorSpace) override;
    void changeCurrentObjectDataFromVersion(long version) override;

    // --- drawing ---
    // Changes nothing of the text: the size drawn is fitted to the rectangle on the 800-dpi grid.
    bool drawObject(gfx::Context& context, const gfx::Rect& rect, const gfx::Rect& dirtyRect, double displayRatio,
                    double scaleRatio, double paperDPI, bool isInGroup) override;
    // Black text into an 800-dpi bitmap whose user space points down; `rect` in its pixels.
    // Safe on a worker thread: the object is only read.
    void drawObjectForPDF(gfx::Context& context, const gfx::Rect& rect);
    // Makes the fitted size the drawing needs (a search of many layouts), so that a drawing
    // that follows on another thread finds it made; changes nothing of the text.
    void prepareFittedSize() const;
    void drawTracker(gfx::Context& context, const gfx::Rect& rect, bool isActive, bool isInGroup,
                     bool isDrawTracker) override;
    bool hasResizeTracker(long tracker) const override;
    void resizeObject(gfx::Point moveValue, long tracker, unsigned long modifyFlags, bool draggDirIsH,
                      gfx::Point moveValueToCenter) override;

    // --- text and sizes ---
    QString text() const { return _textStorage; }
    void setText(const QString& text);
    void setTextNotCalc(const QString& text) { _textStorage = text; }
    bool isEditing() const { return _editing; }
    bool isFirstEditing() const { return _firstEditing; }
    void setFontPointSizeFor1stEdit(double editSize, double realPoint, double for800Dpi);
    // New rectangle (micrometres) with the text scaled to fit it.
    void setRectWithChangingFontSize(const gfx::Rect& rect);
    // The layout size (800-dpi grid pixels) the text is drawn at: the largest that fits the
    // rectangle, whatever the zoom of the drawing.
    double fittedLayoutSize() const;
    // Layouts the page view's drawing made of the text.
    size_t screenLayoutsMade() const { return _frameMemo.madeCount(); }

    // --- style ---
    bool changeTextFont(const QString& name);
    bool changeTextFontPoint(double point);
    bool changeTextColor(const ColorRGB& color);
    bool changeTextBold(bool bold);
    bool changeTextItalic(bool italic);
    bool changeTextUnderline(bool underline);
    bool changeTextKerning(double kerning);
    bool changeTextDirection(bool vertical);
    bool changeTextAlignment(long align);

    static bool getFontTraits(const QString& fontName, bool isOwn, bool* hasBold, bool* hasItaric,
                              bool* hasBoldItaric)
    {
        return KROTextLayout::getFontTraits(fontName, isOwn, hasBold, hasItaric, hasBoldItaric);
    }
    QString getFontFullName(const QString& name, bool bold, bool italic, bool* needAdditionalBold,
                            bool* needAdditionalItalic) const;

    // One line of the test-mode text list.
    QString textObjectListTest() const;

    // --- state ---
    const QString& fontFamily() const { return _fontFamily; }
    double fontPointSize() const { return _fontPointSize; }
    double fontPointSizeFor800DPI() const { return _fontPointSizeFor800DPI; }
    double fontPointSizeForEdit() const { return _fontPointSizeForEdit; }
    double dispRatio() const { return _dispRatio; }
    bool isVerticalText() const { return _verticalText; }
    bool isBold() const { return _bold; }
    bool isItalic() const { return _italic; }
    bool isUnderLine() const { return _underLine; }
    double kerning() const { return _kerning; }
    long align() const { return _align; }
    bool isUsedBold() const { return _isUsedBold; }
    bool isUsedItalic() const { return _isUsedItalic; }
    const ColorRGB& textColorRGB() const { return *_textColorRGB; }
    const gfx::Color& textColor() const { return _textColor; }
    KROTextStyle style() const;

    // --- in-place editing (main thread) ---
    // A new editing view over the object (rectangle in view units), in horizontal mode even for
    // vertical text; the caller parents and owns the widget.
    KROImplaceTextView* newEditingViewWithRect(const gfx::Rect& rect);
    // Ends editing on the object's side and re-fits the rectangle to the text.
    void finalizeEditingView(KROImplaceTextView* view);
    // The editing view's text changed: take it, and grow or shrink the view around its base point.
    void textDidChange(KROImplaceTextView* view);
    // The size of the text in the editing font.
    gfx::Size naturalSize() const;
    KROImplaceTextView* editedTextView() const;
    gfx::Size prevEditingSize() const { return _prevEditingSize; }

    // --- archives ---
    void encodeWithCoder(KeyedArchiver& coder) const override;
    // The archive the object would have once its in-place editing ended keeping the text typed
    // so far (its area fitted to the text, no editor), the object itself left as it is.
    void encodeAsEditingFinished(KeyedArchiver& coder) const;
    static std::unique_ptr<KROTextObject> initWithCoder(const KeyedUnarchiver& coder);

protected:
    explicit KROTextObject(NoInit);
    std::unique_ptr<KROBaseObject> newObjectForCopy() const override;
    void copyFieldsTo(KROBaseObject& target) const override;
    void addDrawingState(DrawingState& state) const override;

private:
    void initTextFields();
    void adjustTextAreaAfterStyleChanged(long oldAlign, bool oldVertical, bool isFitText = false);
    gfx::Color colorFor(const ColorRGB& color) const;
    double editingSize() const;
    // The editing font size for the view rectangle `R` of the text.
    double editingSizeInView(const gfx::Rect& R) const;
    // The stored sizes scaled to the fitted size of the rectangle.
    void fitSizesToRect();
    // The face of the text at `size` view units, for the editing view.
    QFont editingFont(double size) const;

    bool _editing = false;
    bool _firstEditing = true;
    QString _textStorage;
    QString _fontFamily;
    double _fontPointSize = 14.0;
    bool _verticalText = false;
    gfx::Color _textColor;
    std::unique_ptr<ColorRGB> _textColorRGB;
    bool _bold = false;
    bool _italic = false;
    bool _underLine = false;
    double _kerning = 0;
    long _align = 0;
    bool _isUsedBold = true;
    bool _isUsedItalic = true;
    double _dispRatio = 0;
    double _fontPointSizeFor800DPI = -1.0;
    double _fontPointSizeForEdit = -1.0;
    // The font size of the editing view while it is open (view units).
    double _editingViewSize = 0;
    gfx::Size _prevEditingSize;
    QPointer<KROImplaceTextView> _editedTextView;
    QMetaObject::Connection _textChangedConnection;
    mutable std::unique_ptr<ImageEffect> _answeredEffect;
    // The page view's last layout of the text.
    KROTextFrameMemo _frameMemo;
};

} // namespace lumora
