/*
 * Holds one layout file's parsed content with its flip and placement flags, and passes the content
 * and flips on to a preview maker. Setting the path reads the file at once; reading again replaces
 * the content in both the item and the maker. The fields have their own mutex, separate from the
 * maker's, and no setter holds it while calling the maker. Copies share the maker, while an item
 * decoded from an archive has none, so the methods that use the maker test for it first.
 */
#include "tabmenu/boxlayout/LORBoxThumbnailItem.h"

#include "objects/KROBoxTemplate.h"
#include "tabmenu/boxlayout/BaseLayoutBox.h"

namespace lumora {

LORBoxThumbnailItem::LORBoxThumbnailItem() : _layoutBox(std::make_shared<BaseLayoutBox>()) {}

LORBoxThumbnailItem::~LORBoxThumbnailItem() = default;

void LORBoxThumbnailItem::setBoxFilePath(const QString& path)
{
    _filePath = path;
    makeBoxInfoDic();
}

bool LORBoxThumbnailItem::makeBoxInfoDic()
{
    // The file is read before the lock is taken, so other threads are not held up by the disk. An
    // empty path counts as having no layout.
    std::optional<QVariantMap> info =
        _filePath.isEmpty() ? std::nullopt : KROBoxTemplate::readBoxTemplateFile(_filePath);
    {
        const std::lock_guard<std::mutex> guard(fieldsLock_);
        _boxInfoDic = info;
    }
    // A failed read passes null, which clears the maker's layout and makes the item unusable; a
    // stale layout is not kept.
    if (_layoutBox)
        _layoutBox->setBoxInfo(info ? &*info : nullptr);
    return info.has_value();
}

std::optional<QVariantMap> LORBoxThumbnailItem::boxInfoDic() const
{
    const std::lock_guard<std::mutex> guard(fieldsLock_);
    return _boxInfoDic;
}

QSizeF LORBoxThumbnailItem::layoutBoxSize() const { return _layoutBox ? _layoutBox->size() : QSizeF(0, 0); }

bool LORBoxThumbnailItem::isUsableBox() const { return _layoutBox && _layoutBox->isUsableBox(); }

bool LORBoxThumbnailItem::verticalReverse() const
{
    const std::lock_guard<std::mutex> guard(fieldsLock_);
    return _verticalReverse;
}

void LORBoxThumbnailItem::setVerticalReverse(bool on)
{
    {
        const std::lock_guard<std::mutex> guard(fieldsLock_);
        _verticalReverse = on;
    }
    if (_layoutBox)
        _layoutBox->setVerticalReverse(on);
}

bool LORBoxThumbnailItem::horizontalReverse() const
{
    const std::lock_guard<std::mutex> guard(fieldsLock_);
    return _horizontalReverse;
}

void LORBoxThumbnailItem::setHorizontalReverse(bool on)
{
    {
        const std::lock_guard<std::mutex> guard(fieldsLock_);
        _horizontalReverse = on;
    }
    if (_layoutBox)
        _layoutBox->setHorizontalReverse(on);
}

bool LORBoxThumbnailItem::dispose() const
{
    const std::lock_guard<std::mutex> guard(fieldsLock_);
    return _dispose;
}

void LORBoxThumbnailItem::setDispose(bool on)
{
    const std::lock_guard<std::mutex> guard(fieldsLock_);
    _dispose = on;
}

bool LORBoxThumbnailItem::aspectRatio() const
{
    const std::lock_guard<std::mutex> guard(fieldsLock_);
    return _aspectRatio;
}

void LORBoxThumbnailItem::setAspectRatio(bool on)
{
    const std::lock_guard<std::mutex> guard(fieldsLock_);
    _aspectRatio = on;
}

// All fields are taken under one lock, so a drag cannot mix flags from before and after a change.
// A missing layout becomes an empty map here.
BoxLayoutDragFields LORBoxThumbnailItem::dragFields() const
{
    const std::lock_guard<std::mutex> guard(fieldsLock_);
    BoxLayoutDragFields fields;
    fields.boxInfoDic = _boxInfoDic.value_or(QVariantMap());
    fields.verticalReverse = _verticalReverse;
    fields.horizontalReverse = _horizontalReverse;
    fields.dispose = _dispose;
    fields.aspectRatio = _aspectRatio;
    return fields;
}

std::unique_ptr<BaseThumbnailItem> LORBoxThumbnailItem::copy() const
{
    auto item = std::make_unique<LORBoxThumbnailItem>();
    copyInto(*item);
    item->setMakeThumbnailFlag(isMakeThumbnail());
    const BoxLayoutDragFields fields = dragFields();
    // Taken from boxInfoDic and not from the drag fields, which would turn a missing layout into
    // an empty one.
    item->_boxInfoDic = boxInfoDic();
    // The flips are set while the copy still has its own new maker, so these calls do not touch
    // the shared maker.
    item->setVerticalReverse(fields.verticalReverse);
    item->setHorizontalReverse(fields.horizontalReverse);
    item->_dispose = fields.dispose;
    item->_aspectRatio = fields.aspectRatio;
    // The copy shares the preview maker: previews are made once per layout and page.
    item->_layoutBox = _layoutBox;
    return item;
}

void LORBoxThumbnailItem::encodeWithCoder(KeyedArchiver& coder) const
{
    LORTabMenuThumbnailItem::encodeWithCoder(coder);
    dragFields().encode(coder);
}

bool LORBoxThumbnailItem::initWithCoder(const KeyedUnarchiver& coder)
{
    BoxLayoutDragFields fields;
    // The fields are decoded into a local first, so a failed decode leaves this class's own fields
    // as they were.
    if (!LORTabMenuThumbnailItem::initWithCoder(coder) || !fields.decode(coder))
        return false;
    const std::lock_guard<std::mutex> guard(fieldsLock_);
    _boxInfoDic = fields.boxInfoDic;
    _verticalReverse = fields.verticalReverse;
    _horizontalReverse = fields.horizontalReverse;
    _dispose = fields.dispose;
    _aspectRatio = fields.aspectRatio;
    // A decoded item only carries the layout to the page.
    _layoutBox.reset();
    return true;
}

} // namespace lumora
