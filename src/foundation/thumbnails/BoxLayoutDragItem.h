#pragma once

#include "foundation/thumbnails/BaseThumbnailItem.h"

#include <QVariantMap>

namespace lumora {

// What a box layout carries onto the page: its file, the parsed layout (section -> key -> text),
// the two flips, automatic relocation and the aspect interlock. The box-layout grid archives its
// items with these keys after the base item's; the page editing view decodes a drag into this
// class, which holds no preview.
struct BoxLayoutDragFields {
    QVariantMap boxInfoDic;
    bool verticalReverse = false;
    bool horizontalReverse = false;
    bool dispose = false;
    bool aspectRatio = false;

    // "_verticalReverse", "_horizontalReverse", "_dispose", "_aspectRatio", "_boxInfoDic".
    void encode(KeyedArchiver& coder) const;
    // False when a key holds a value of the wrong kind; missing flags stay false.
    bool decode(const KeyedUnarchiver& coder);
};

class BoxLayoutDragItem : public BaseThumbnailItem {
public:
    const BoxLayoutDragFields& fields() const { return fields_; }
    void setFields(const BoxLayoutDragFields& fields) { fields_ = fields; }

    std::unique_ptr<BaseThumbnailItem> copy() const override;
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(const KeyedUnarchiver& coder) override;

private:
    BoxLayoutDragFields fields_;
};

} // namespace lumora
