/*
 * Gathers the mask and sloppy-border images used by the album's boxes into two lists without
 * duplicates, writes them as checksummed XML sets or as fragments for one page, and reads stored
 * sets back. A save collects first and writes afterwards, since both writers walk the lists and
 * use an entry's position as its index in the XML. The save mode and the template flag decide for
 * each entry whether its image is linked, copied beside the project or embedded as base64. The
 * lists live in the project object and collecting only adds to them, so they have to be cleared
 * before a new save or open. On reading, size and checksum are tested before a parser sees the
 * bytes.
 */
#include "project/engine/CProject.h"

#include "foundation/codec/Format.h"
#include "foundation/codec/KROSha256.h"
#include "foundation/codec/Sha256.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtils.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxObject.h"
#include "project/engine/Base64PieceWriter.h"
#include "project/engine/CDocumentSink.h"
#include "project/engine/CKROXmlOrganizerThumbData.h"
#include "project/engine/CKROXmlSlopyBorderData.h"
#include "project/engine/CKROXmlStencilData.h"
#include "project/engine/Util.h"

#include <QBuffer>
#include <QFileInfo>
#include <QIODevice>

namespace lumora {

namespace {


// The dot is kept and only the file name is searched: "/a.b/photo.png" gives ".png", while
// "/a.b/photo" gives an empty string.
QString dsExtension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

// The lowest byte is written first, so 0x332211 becomes "112233". Bits above the lowest 24 are
// ignored.
std::string dsColor(uint64_t value)
{
    return Format("%02X%02X%02X", unsigned(value & 0xFF), unsigned((value >> 8) & 0xFF), unsigned((value >> 16) & 0xFF));
}

// Appends a path unless it is there already in any letter case. Entries are never reordered, so a
// path keeps its position, which dsPathPosition later turns into a file number.
void dsEnterPath(QStringList& list, const QString& path)
{
    for (const QString& entry : list)
        if (entry.compare(path, Qt::CaseInsensitive) == 0)
            return;
    list.append(path);
}

// Compares as dsEnterPath does and gives a zero-based position, or -1 when the path was never
// entered.
qsizetype dsPathPosition(const QStringList& list, const QString& path)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).compare(path, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Copies the decoration file into "<folder>/<Mask or Slopy>/<name>": 0, -1 or -2.
int dsCopyInto(const QString& source, const QString& folder, const char* subfolder, const QString& name)
{
    const QString target = folder + QLatin1Char('/') + QLatin1String(subfolder) + QLatin1Char('/') + name;
    // A missing source is no full volume: the room check alone cannot tell the two apart.
    if (!QFileInfo(source).isFile() || !KROUtils::makeDirectoryFromFilePath(target))
        return -1;
    // A full volume gets its own code, -2, which the callers pass on so that the user is told
    // about disk space and not about a general save error.
    if (!KROUtils::checkDirectoryFreeSizeOfFileData(target, source))
        return -2;
    return Util::CopyFile(source.toStdString(), target.toStdString()) ? 0 : -1;
}

// The whole checksummed document: the declaration, the root line with the placeholder, `body`
// writing the entries, the closing line; then the checksum is written into the root line.
template <typename Body>
int64_t dsWriteChecksummed(QIODevice& device, const char* root, Body&& body)
{
    // The device may already hold data, such as the room for the header and earlier sets, so
    // offsets are counted from where this document begins.
    const qint64 start = device.pos();
    SHA256 digest;
    CDocumentSink sink(&device, &digest);
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + std::string(root) + " checksum=\"";
    if (!sink.write(head))
        return -1;
    // Absolute offset of the first checksum character. For "mask-set" the head is 59 bytes long,
    // so a document starting at 1000 has its checksum at 1059.
    const qint64 checksumAt = start + sink.written();
    // The placeholder passes through the sink like the rest of the text, so the hash covers the
    // document with the placeholder in place. A check has to put it back before hashing.
    if (!sink.write(KROSha256::checksumPlaceholder()) || !sink.write("\">\n"))
        return -1;
    // The code from the body is returned unchanged, which lets -2 reach the caller. What was
    // written so far stays on the device.
    if (const int result = body(sink))
        return result;
    if (!sink.write("</" + std::string(root) + ">\n"))
        return -1;
    uint8_t hash[32];
    digest.Final(hash);
    std::string hex;
    for (const uint8_t byte : hash)
        hex += Format("%02x", byte);
    const qint64 end = device.pos();
    // The 64 hex digits go directly to the device, past the finished digest, and overwrite the
    // placeholder in place, so both must have the same length. The seek back to the end matters
    // because the next set is written from the current position. The device must be seekable.
    if (!device.seek(checksumAt) || device.write(hex.data(), qint64(hex.size())) != qint64(hex.size()) ||
        !device.seek(end))
        return -1;
    // The length in bytes; SaveProject stores it in the header, and opening reads exactly that
    // many bytes back.
    return sink.written();
}

} // namespace

void CProject::CollectDecorations(const KROPageObject& page)
{
    for (KROObject* object : page.getObjectArray()) {
        // The cast also accepts classes derived from the box, so the object type is compared as
        // well.
        const auto* box = dynamic_cast<const KROBoxObject*>(object);
        if (!box || object->objectType() != kObjectTypeBox)
            continue;
        if (box->isAppliedStencil())
            AddDecoration(box->stencilImagePath(), 1, 0, box->isStencilTemplateImage());
        // Sloppy borders are collected like masks, so a save keeps them.
        if (box->isAppliedSloppyBorder() && box->sloppyColor())
            AddDecoration(box->sloppyImagePath(), 2, getColorRef(*box->sloppyColor()), box->isSloppyTemplateImage());
    }
}

// Walks the pages in album order, which fixes the indexes: the first page to use an image decides
// its place. Null pages are skipped, and nothing is cleared here.
void CProject::MakeSlopyStencilArray()
{
    if (!m_pAlbum)
        return;
    for (const auto& page : m_pAlbum->pageObjects())
        if (page)
            CollectDecorations(*page);
}

// Adds an entry unless an equal one exists. Masks are equal when path, ignoring case, and template
// flag match; borders need the same colour too. One mask in two boxes gives one entry, but one
// border image in red and in blue gives two. Kinds other than 1 (mask) and 2 (border) are ignored.
void CProject::AddDecoration(const QString& path, int64_t kind, uint64_t color, bool isTemplate)
{
    if (kind != 1 && kind != 2)
        return;
    auto& list = kind == 1 ? m_maskList : m_slopyList;
    for (const auto& entry : list)
        if (entry->path.compare(path, Qt::CaseInsensitive) == 0 && entry->isTemplate == isTemplate &&
            (kind == 1 || entry->color == color))
            return;
    auto decoration = std::make_unique<CKRODecoration>();
    // Taken before the push, so the index equals the position in the list, which is also what the
    // writers put out.
    decoration->index = int64_t(list.size());
    decoration->path = path;
    decoration->color = kind == 1 ? 0 : color;
    decoration->kind = kind;
    decoration->isTemplate = isTemplate;
    list.push_back(std::move(decoration));
}

// Destroys the entries, which the lists own, and forgets the entered paths, so file numbers taken
// from those lists start again at 1. SaveProject calls it before collecting and again on its way
// out.
void CProject::ClearSlopyStencilArray()
{
    m_maskList.clear();
    m_slopyList.clear();
    m_maskFileList.clear();
    m_slopyFileList.clear();
}

// Writes one whole set and returns its length, -1 for a failure or -2 for a full volume. Mode 2
// links images, mode 3 copies them, and any other mode embeds them; an entry marked as template is
// embedded in every mode.
int64_t CProject::saveDecorationSet(bool masks, const QString& materialFolder, QIODevice& device)
{
    const auto& list = masks ? m_maskList : m_slopyList;
    QStringList& fileList = masks ? m_maskFileList : m_slopyFileList;
    const char* subfolder = masks ? "Mask" : "Slopy";
    const QString prefix = masks ? QStringLiteral("Mask-") : QStringLiteral("Slopy-");
    const QString cacheRoot = KROUtils::appUserRootFolderPath() + QStringLiteral("/cache");
    const uint64_t pieceCharacters = Base64PieceWriter::pieceCharacters(ImageSeparateLimit());
    // Copied and embedded entries are counted apart, so in mode 3 both kinds can have a number 1.
    // Only the copied one becomes a file of that name.
    int copied = 0;
    int embedded = 0;
    const auto body = [&](CDocumentSink& sink) -> int {
        for (size_t i = 0; i < list.size(); ++i) {
            const CKRODecoration& d = *list[i];
            dsEnterPath(fileList, d.path);
            // This flag only fills the template attribute; the storage choice below looks at the
            // entry's own flag.
            const bool templ = m_bTemplate || d.isTemplate;
            QString name;
            QString value;
            bool embed = false;
            if (m_nSaveMode == 2 && !d.isTemplate) {
                name = QFileInfo(d.path).fileName();
                value = d.path;
                // A linked image normally stays where it is. One under the cache folder is copied
                // to the material folder instead, and the value then names the copy below the
                // target base path.
                if (d.path.startsWith(cacheRoot)) {
                    if (const int result = dsCopyInto(d.path, materialFolder, subfolder, name))
                        return result;
                    value = m_strTargetBasePath + QLatin1Char('/') + QLatin1String(subfolder) + QLatin1Char('/') + name;
                }
            } else if (m_nSaveMode == 3 && !d.isTemplate) {
                // The counter grows before use: the second copied mask, if it is a PNG, becomes
                // "Mask-2.png", whatever its source was called.
                name = prefix + QString::number(++copied) + dsExtension(d.path);
                if (const int result = dsCopyInto(d.path, materialFolder, subfolder, name))
                    return result;
                // The value starts with a slash and the project name, relative to the folder
                // holding the project file. Opening relies on this form to tell copied images from
                // linked ones.
                value = QLatin1Char('/') + m_strProjectName + QLatin1Char('/') + QLatin1String(subfolder) +
                        QLatin1Char('/') + name;
            } else {
                // No file is created here; the name only labels the embedded data.
                name = prefix + QString::number(++embedded) + dsExtension(d.path);
                embed = true;
            }
            Base64PieceWriter pieces;
            // Opened before the entry's markup is written, because the mask element states its
            // piece count ahead of the pieces. One image that cannot be opened fails the whole
            // set.
            if (embed && !pieces.open(d.path))
                return -1;
            const char* format = embed ? "base64" : "filepath";
            bool ok = true;
            if (masks) {
                // An embedded mask holds its pieces as element content, and split-count announces
                // how many follow, so count and pieces must use the same piece size. A mask given
                // by path has split-count 0 and closes itself after its value attribute.
                ok = sink.write(Format("  <mask index=\"%zu\">\n", i)) &&
                     sink.write(Format("    <data format-type=\"%s\" name=\"", format) + ToXMLEscaped(name) +
                                Format("\" template=\"%s\" split-count=\"%llu\"", ToXMLFlag(templ),
                                       embed ? static_cast<unsigned long long>(pieces.pieceCount(pieceCharacters))
                                             : 0ull));
                if (ok && embed)
                    ok = sink.write(">\n") && pieces.writePieces(sink, pieceCharacters, std::string()) &&
                         sink.write("</data>\n");
                else if (ok)
                    ok = sink.write(" value=\"" + ToXMLEscaped(value) + "\"/>\n");
                ok = ok && sink.write("  </mask>\n");
            } else {
                // Unlike a mask, a border keeps its data in the value attribute in both formats:
                // one run of base64 or the escaped path.
                ok = sink.write(Format("  <sloppy-border index=\"%zu\" color=\"%s\">\n", i, dsColor(d.color).c_str())) &&
                     sink.write(Format("    <data format-type=\"%s\" name=\"", format) + ToXMLEscaped(name) +
                                Format("\" template=\"%s\" value=\"", ToXMLFlag(templ)));
                if (ok)
                    ok = embed ? pieces.writeText(sink) : sink.write(ToXMLEscaped(value));
                ok = ok && sink.write("\"/>\n") && sink.write("  </sloppy-border>\n");
            }
            if (!ok)
                return -1;
        }
        return 0;
    };
    return dsWriteChecksummed(device, masks ? "mask-set" : "sloppy-border-set", body);
}

int64_t CProject::SaveStencilData(const QString& materialFolder, QIODevice& device)
{
    return saveDecorationSet(true, materialFolder, device);
}

int64_t CProject::SaveSlopyBorderData(const QString& materialFolder, QIODevice& device)
{
    return saveDecorationSet(false, materialFolder, device);
}

int64_t CProject::SaveOrganizerThumnailData(const QString& /*unused*/, QIODevice& device)
{
    const auto body = [&](CDocumentSink& sink) -> int {
        // A template still gets a complete, checksummed set, only without entries, since opening a
        // current file reads and verifies this set in any case.
        if (m_bTemplate)
            return 0;
        for (const CKROOrganizerPicture& picture : albumOrganizerPictures) {
            // The cached picture is named first, and the original only when there is no cache
            // path.
            const QString name = picture.cachePath.isEmpty() ? picture.originalPath : picture.cachePath;
            if (!sink.write("    <organizer-thumbnail>\n") ||
                !sink.write("        <data name=\"" + ToXMLEscaped(name) + Format("\" rotate=\"%d\"/>\n", int(picture.rotation))) ||
                !sink.write("    </organizer-thumbnail>\n"))
                return -1;
        }
        return 0;
    };
    return dsWriteChecksummed(device, "organizer-thumbnail-set", body);
}

// Builds the entries for the decorations that one page uses. Errors come back through the same
// string as the markup, so a caller has to compare the result with the error constants first. An
// empty string means the page uses none.
std::string CProject::pageDataDecorations(bool masks, const QString& pageDataFolder, int event,
                                          const KROPageObject& page)
{
    const auto& list = masks ? m_maskList : m_slopyList;
    QStringList& fileList = masks ? m_maskFileList : m_slopyFileList;
    const char* subfolder = masks ? "Mask" : "Slopy";
    const QString prefix = masks ? QStringLiteral("Mask-") : QStringLiteral("Slopy-");
    const uint64_t pieceCharacters = Base64PieceWriter::pieceCharacters(ImageSeparateLimit());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The fragment has no root element and no checksum of its own, hence no digest.
    CDocumentSink sink(&buffer, nullptr);
    int copied = 0;
    int embedded = 0;
    const std::vector<KROObject*> objects = page.getObjectArray();
    // The index written is the position in the whole list, not a count within the page: a page
    // using only the fifth mask writes index 4.
    for (size_t i = 0; i < list.size(); ++i) {
        const CKRODecoration& d = *list[i];
        bool used = false;
        for (KROObject* object : objects) {
            const auto* box = dynamic_cast<const KROBoxObject*>(object);
            if (!box)
                continue;
            if (masks)
                used = box->isAppliedStencil() && box->stencilImagePath().compare(d.path, Qt::CaseInsensitive) == 0;
            else
                used = box->isAppliedSloppyBorder() && box->sloppyColor() &&
                       box->sloppyImagePath().compare(d.path, Qt::CaseInsensitive) == 0 &&
                       getColorRef(*box->sloppyColor()) == d.color;
            // Without this break the next box would overwrite the match, as each pass assigns the
            // flag afresh.
            if (used)
                break;
        }
        if (!used)
            continue;
        // Has to come before the numbering by position in mode 2, which would otherwise not find
        // the path.
        dsEnterPath(fileList, d.path);
        const bool templ = m_bTemplate || d.isTemplate;
        QString name;
        QString value;
        bool embed = false;
        // Events 1 and 6 win over the save mode and the template flag: the source path is written
        // with an empty name, and nothing is copied or embedded.
        if (event == 1 || event == 6 || (m_nSaveMode == 3 && !d.isTemplate)) {
            if (event == 1 || event == 6) {
                value = d.path;
            } else {
                name = prefix + QString::number(++copied) + dsExtension(d.path);
                const int result = dsCopyInto(d.path, pageDataFolder, subfolder, name);
                if (result == -2)
                    return strErrorSaveDiskfull;
                if (result)
                    return strErrorCreateData;
                value = QLatin1Char('/') + m_strProjectName + QLatin1Char('/') + QLatin1String(subfolder) +
                        QLatin1Char('/') + name;
            }
        } else if (m_nSaveMode == 2 && !d.isTemplate) {
            // When the album's current save mode is 2 as well, the image stays linked; otherwise
            // it is copied.
            if (CurrentAlbumSaveMode() == 2) {
                value = d.path;
                name = QFileInfo(d.path).fileName();
            } else {
                // The number comes from the shared path list, not from a counter, so an image
                // keeps its name on every page until the lists are cleared. The third mask path
                // entered gives "Mask-3", and two colours of one border image share one file.
                name = prefix + QString::number(dsPathPosition(fileList, d.path) + 1) + dsExtension(d.path);
                const int result = dsCopyInto(d.path, pageDataFolder, subfolder, name);
                if (result == -2)
                    return strErrorSaveDiskfull;
                if (result)
                    return strErrorCreateData;
                value = m_strTargetBasePath + QLatin1Char('/') + QLatin1String(subfolder) + QLatin1Char('/') + name;
            }
        } else {
            name = prefix + QString::number(++embedded) + dsExtension(d.path);
            embed = true;
        }
        Base64PieceWriter pieces;
        if (embed && !pieces.open(d.path))
            return strErrorCreateData;
        const char* format = embed ? "base64" : "filepath";
        bool ok = true;
        if (masks) {
            ok = sink.write(Format("      <mask index=\"%zu\">\n", i)) &&
                 sink.write(Format("    <data format-type=\"%s\" name=\"", format) + ToXMLEscaped(name) +
                            Format("\" template=\"%s\" split-count=\"%llu\"", ToXMLFlag(templ),
                                   embed ? static_cast<unsigned long long>(pieces.pieceCount(pieceCharacters)) : 0ull));
            if (ok && embed)
                ok = sink.write(">\n") && pieces.writePieces(sink, pieceCharacters, std::string()) &&
                     sink.write("</data>\n");
            else if (ok)
                ok = sink.write(" value=\"" + ToXMLEscaped(value) + "\"/>\n");
            ok = ok && sink.write("      </mask>\n");
        } else {
            ok = sink.write(Format("      <sloppy-border index=\"%zu\" color=\"%s\">\n", i, dsColor(d.color).c_str())) &&
                 sink.write(Format("        <data format-type=\"%s\" name=\"", format) + ToXMLEscaped(name) +
                            Format("\" template=\"%s\" value=\"", ToXMLFlag(templ)));
            if (ok)
                ok = embed ? pieces.writeText(sink) : sink.write(ToXMLEscaped(value));
            ok = ok && sink.write("\"/>\n") && sink.write("      </sloppy-border>\n");
        }
        if (!ok)
            return strErrorCreateData;
    }
    return bytes.toStdString();
}

std::string CProject::CreateStencilDataForPageData(const QString& pageDataFolder, int event, const KROPageObject& page)
{
    return pageDataDecorations(true, pageDataFolder, event, page);
}

std::string CProject::CreateSlopyBorderDataForPageData(const QString& pageDataFolder, int event,
                                                       const KROPageObject& page)
{
    return pageDataDecorations(false, pageDataFolder, event, page);
}

// Reads one stored set and verifies it; on failure the error text is set and the result is false.
// On success the device stands right behind the set, which lets OpenProject read the sets in
// sequence after a single seek.
bool CProject::readSet(QIODevice& device, qint64 size, QByteArray* bytes)
{
    // The size comes from the file: it must fit what is left of it before anything is allocated.
    const qint64 left = device.isSequential() ? size : device.size() - device.pos();
    // A sequential device cannot tell what is left, so there only the sign and the upper limit are
    // tested, and the length check after the read catches a short stream.
    if (size < 0 || size > kMaxSetBytes || size > left) {
        m_strErrorText = QStringLiteral("STR_ERROR_PROJECT_OPEN");
        return false;
    }
    *bytes = device.read(size);
    if (bytes->size() != size) {
        m_strErrorText = QStringLiteral("STR_ERROR_PROJECT_OPEN");
        return false;
    }
    // Tested before any parsing, so damaged bytes do not reach the XML readers.
    if (!CompareChecksumFromData(bytes->constData(), bytes->size())) {
        m_strErrorText = QStringLiteral("STR_ERROR_PROJECT_OPEN");
        return false;
    }
    return true;
}

// Nothing is added to the list unless the bytes verify.
bool CProject::SetStencilData(QIODevice& device, qint64 size)
{
    QByteArray bytes;
    if (!readSet(device, size, &bytes))
        return false;
    CKROXmlStencilData reader;
    // The reader gets its context before it parses and takes the save mode as it stands now, so
    // the mode has to be set before this call.
    reader.saveMode = m_nSaveMode;
    reader.isTemplate = m_bTemplate;
    reader.formatVersion = m_nFormatVersion;
    reader.baseFolder = m_strBaseFolder;
    reader.cacheFolder = pictureCacheFolder();
    reader.ReadXMLFile(bytes);
    // Entries are moved over in the reader's order without the duplicate test of AddDecoration.
    // They go behind what is there, which is why OpenProject clears the lists first.
    for (auto& decoration : reader.decorations)
        m_maskList.push_back(std::move(decoration));
    return true;
}

bool CProject::SetSlopyBorderData(QIODevice& device, qint64 size)
{
    QByteArray bytes;
    if (!readSet(device, size, &bytes))
        return false;
    CKROXmlSlopyBorderData reader;
    reader.saveMode = m_nSaveMode;
    reader.isTemplate = m_bTemplate;
    reader.baseFolder = m_strBaseFolder;
    reader.cacheFolder = pictureCacheFolder();
    reader.ReadXMLFile(bytes);
    // Ownership passes to the project, and the entries are appended as for masks.
    for (auto& decoration : reader.decorations)
        m_slopyList.push_back(std::move(decoration));
    return true;
}

bool CProject::SetOrganizerThumbnailData(QIODevice& device, qint64 size)
{
    QByteArray bytes;
    if (!readSet(device, size, &bytes))
        return false;
    CKROXmlOrganizerThumbData reader;
    reader.saveMode = m_nSaveMode;
    reader.ReadXMLFile(bytes);
    // Replaces the former list instead of adding to it, unlike the two decoration sets.
    m_organizerList = std::move(reader.pictures);
    return true;
}

} // namespace lumora
