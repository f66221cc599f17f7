// The book index of the chosen office, read once for the product choice.
#include "app/delegate/KROAppllicationDelegate.h"

#include "foundation/utils/KROUtilsPaths.h"
#include "project/bookindex/CKROXmlBookIndex.h"

namespace lumora {

bool KROAppllicationDelegate::readBookIndexFile()
{
    // The office's "bookindex" name is confined to the root folder; an unusable name gives an
    // empty path, which fails like a missing file.
    return readBookIndexFileAtPath(KROUtilsPaths::bookIndexXmlFilePath());
}

bool KROAppllicationDelegate::readBookIndexFileAtPath(const QString& path)
{
    const std::optional<QByteArray> bytes = readVerifiedDefinition(path);
    if (!bytes)
        return false;
    std::optional<QVariantMap> index = CKROXmlBookIndex::readBookIndexDictionary(
        *bytes, [this](const QString& raw) { return stringFromCharset(raw); });
    if (!index) {
        showAlert("STR_LANG_ERR_XML_READ_FAILED", path);
        return false;
    }
    bookIndexDict_ = std::move(index);
    return true;
}

} // namespace lumora
