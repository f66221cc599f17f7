#pragma once

#include <memory>

namespace lumora {

namespace gfx {
class Image;
}
class KeyedArchiver;
class KROPageObject;

// The page's cache archive in two parts, so that the costly one runs off the editing thread: the
// page as encodeWithCoder writes it but with an empty thumbnail, taken where the page is edited;
// then its thumbnail (an image no one changes any more) compressed into the same key, on any thread.
void encodePageWithoutThumbnail(const KROPageObject& page, KeyedArchiver& coder);
void encodePageThumbnail(KeyedArchiver& coder, const std::shared_ptr<const gfx::Image>& thumbnail);

} // namespace lumora
