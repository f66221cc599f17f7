#pragma once

#include "foundation/thumbnails/BoxLayoutDragItem.h"
#include "materials/grid/LORTabMenuThumbnailItem.h"

#include <QSizeF>

#include <memory>
#include <optional>
#include <mutex>

namespace lumora {

class BaseLayoutBox;

// One box layout in the box-layout grid: a file of the user's layout folder or a box-layout
// material of the print service (then its data file). It keeps the parsed layout, the flips and
// the automatic-relocation and aspect flags that travel with it onto the page, and the preview
// maker that draws it for the active page. A copy decoded from a drag has no preview maker.
class LORBoxThumbnailItem : public LORTabMenuThumbnailItem {
public:
    LORBoxThumbnailItem();
    ~LORBoxThumbnailItem() override;

    // Keeps the path and reads the layout (makeBoxInfoDic).
    void setBoxFilePath(const QString& path);
    // Reads the file at the path again: true when it holds a layout. The preview maker takes the
    // new layout and keeps any previews until they are reset.
    bool makeBoxInfoDic();
    // The layout (section -> key -> text); nothing when the file is missing or unreadable.
    std::optional<QVariantMap> boxInfoDic() const;
    BaseLayoutBox* layoutBox() const { return _layoutBox.get(); }
    QSizeF layoutBoxSize() const;
    bool isUsableBox() const;

    bool verticalReverse() const;
    void setVerticalReverse(bool on);
    bool horizontalReverse() const;
    void setHorizontalReverse(bool on);
    bool dispose() const;
    void setDispose(bool on);
    bool aspectRatio() const;
    void setAspectRatio(bool on);
    // What a drag carries.
    BoxLayoutDragFields dragFields() const;

    std::unique_ptr<BaseThumbnailItem> copy() const override;
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(const KeyedUnarchiver& coder) override;

private:
    std::shared_ptr<BaseLayoutBox> _layoutBox;
    mutable std::mutex fieldsLock_;
    std::optional<QVariantMap> _boxInfoDic = QVariantMap();
    bool _verticalReverse = false;
    bool _horizontalReverse = false;
    bool _dispose = false;
    bool _aspectRatio = false;
};

} // namespace lumora
