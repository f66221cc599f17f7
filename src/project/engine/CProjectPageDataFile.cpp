// The page-data file: one page with its thumbnail and a page document naming its product,
// written from a page and read onto chosen pages, through the conversion rules when the page was
// made for another product.
#include "project/engine/CProject.h"

#include "foundation/codec/KROSha256.h"
#include "foundation/codec/Sha256.h"
#include "foundation/utils/KROUtils.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "objects/KROObjectTypes.h"
#include "platform/AtomicFile.h"
#include "project/bookindex/CKROXmlBookIndex.h"
#include "project/engine/CProjectProgress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lumora {

namespace {

// Gives 64 lowercase hex characters, also for empty input, where the digest is that of no bytes.
// The header keeps its size only while kChecksumLength equals that length.
QByteArray pdfHex(const QByteArray& bytes)
{
    SHA256 digest;
    if (!bytes.isEmpty())
        digest.Push(bytes.constData(), uint32_t(bytes.size()));
    uint8_t value[32];
    digest.Final(value);
    return QByteArray(reinterpret_cast<const char*>(value), 32).toHex();
}

// Stores the lowest byte first, whatever the machine's byte order: 0x0102 becomes 02 01 followed
// by six zero bytes. The array must already reach to offset + 8.
void pdfPutU64(QByteArray& bytes, qint64 offset, quint64 value)
{
    for (int i = 0; i < 8; ++i)
        bytes[offset + i] = char((value >> (8 * i)) & 0xff);
}

// The counterpart of pdfPutU64, walking from the highest byte down. The quint8 cast matters
// because char may be signed, and a byte such as 0x80 would otherwise spread ones over the upper
// bits.
quint64 pdfGetU64(const QByteArray& bytes, qint64 offset)
{
    quint64 value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(offset + i));
    return value;
}

// The renaming of old "bdp" cover ids by the current size code; the first match only.
QString pdfRenamedCover(const QString& id, const QString& bookType, const QString& size)
{
    if (bookType.compare(QLatin1String("bdp"), Qt::CaseInsensitive) != 0)
        return id;
    const char* const(*table)[2] = nullptr;
    static const char* const a3q[][2] = {{"cover10", "cover20"}, {"cover20", "cover30"}, {"cover30", "cover40"}};
    static const char* const a4[][2] = {{"cover40", "cover20"}, {"cover50", "cover30"}, {"cover60", "cover40"}};
    if (size.compare(QLatin1String("a3q"), Qt::CaseInsensitive) == 0)
        table = a3q;
    else if (size.compare(QLatin1String("a4"), Qt::CaseInsensitive) == 0)
        table = a4;
    // Returning at the first hit keeps the renaming from chaining: for a3q, cover10 becomes
    // cover20 and is not carried on to cover30 by the next row. Other sizes leave the table null
    // and the id unchanged.
    for (int i = 0; table && i < 3; ++i)
        if (id.compare(QLatin1String(table[i][0]), Qt::CaseInsensitive) == 0)
            return QLatin1String(table[i][1]);
    return id;
}

} // namespace

// Returns 0 on failure, with a message key in m_strErrorText, and 1 both on success and when the
// user stops, so the result alone does not tell those two apart. The decoration lists are rebuilt
// at the start and cleared on each way out.
int CProject::SavePageData(const QString& path, const QString& targetBasePath, qsizetype pageIndex, int event)
{
    m_nEventType = event;
    m_strTargetBasePath = targetBasePath;
    ClearSlopyStencilArray();
    MakeSlopyStencilArray();
    takePathNames(path);
    // Has to be put together after takePathNames has received the new path.
    const QString materialFolder = m_strProjectFolder + QLatin1Char('/') + m_strProjectName;
    const auto fail = [this](const char* key) {
        m_strErrorText = QLatin1String(key);
        ClearSlopyStencilArray();
        return 0;
    };
    if (!m_pAlbum || pageIndex < 0 || size_t(pageIndex) >= m_pAlbum->pageObjects().size() ||
        !m_pAlbum->pageObjects()[size_t(pageIndex)])
        return fail("STR_ERROR_PAGE_SAVE_DETAIL");
    KROPageObject& page = *m_pAlbum->pageObjects()[size_t(pageIndex)];

    if (!KROUtils::makeDirectoryFromFilePath(path) || !QDir().mkpath(pictureCacheFolder()))
        return fail("STR_ERROR_PAGE_SAVE_DETAIL");
    // Removes what an earlier save left in the folder named after this file. A symbolic link is
    // spared, because isDir also holds for a link to a folder, and so is /tmp itself.
    const QFileInfo material(materialFolder);
    if (material.isDir() && !material.isSymLink() && QDir::cleanPath(materialFolder) != QLatin1String("/tmp"))
        KROUtils::deleteDirectory(materialFolder);
    if (!QDir().mkpath(m_strProjectFolder))
        return fail("STR_ERROR_PAGE_SAVE_DETAIL");

    // The file is kept whole until the end: a failure or a stop leaves what was there.
    AtomicFile target(path);
    if (!target.open())
        return fail("STR_ERROR_PAGE_SAVE_DETAIL");
    // Cancelling drops the unfinished output, so an existing file at the path stays as it was.
    const auto stopped = [&] {
        target.cancel();
        ClearSlopyStencilArray();
        return 1;
    };

    QByteArray header(kPageDataHeaderSize, '\0');
    header[0] = char(kFormatVersion);
    header[1] = char(event == 4 ? 1 : 0);
    if (checkpoint() == Step::Stop)
        return stopped();
    // The header's checksum covers the header itself, so its own field holds a fixed placeholder
    // while the digest is computed. LoadPageData puts the same placeholder back before it
    // compares.
    header.replace(kChecksumOffset, kChecksumLength, QByteArray::fromStdString(KROSha256::checksumPlaceholder()));
    if (checkpoint() == Step::Stop)
        return stopped();
    // A page without a thumbnail is written with size 0 and the digest of no bytes.
    const QByteArray thumbnail = PageThumbnailJpeg(pageIndex).value_or(QByteArray());
    pdfPutU64(header, kPageDataThumbnailSizeOffset, quint64(thumbnail.size()));
    header.replace(kPageDataThumbnailHashOffset, kChecksumLength, pdfHex(thumbnail));
    if (checkpoint() == Step::Stop)
        return stopped();
    // Must stay the last change to the header: version, event flag, thumbnail size and thumbnail
    // digest are all covered by this checksum.
    header.replace(kChecksumOffset, kChecksumLength, pdfHex(header));
    if (target.file().write(header) != header.size() || target.file().write(thumbnail) != thumbnail.size()) {
        target.cancel();
        return fail("STR_ERROR_PAGE_SAVE_DETAIL");
    }
    if (checkpoint() == Step::Stop)
        return stopped();

    if (event == 6)
        m_pAlbum->setPagecopyFileID(page.getPageFileId());
    // An exported page carries its pictures inside, whatever the book's save mode, so the file
    // reads anywhere; the page copy stays within the running book and names them where they lie.
    const int32_t bookSaveMode = m_nSaveMode;
    if (event != 6)
        m_nSaveMode = 1;
    const qint64 written = WritePageDocument(page, target.file(), materialFolder);
    // Restored before the result is looked at, so that a failed write does not leave the book in
    // the export mode.
    m_nSaveMode = bookSaveMode;
    // -2 is reported as a full disk, other negative results as a general save error.
    if (written < 0) {
        target.cancel();
        return fail(written == -2 ? "STR_ERROR_PROJECT_SAVE_DISKFULL" : "STR_ERROR_PAGE_SAVE_DETAIL");
    }
    // The last chance to stop; after the commit the new file is in place.
    if (checkpoint() == Step::Stop)
        return stopped();
    if (!target.commit())
        return fail("STR_ERROR_PAGE_SAVE_DETAIL");
    ClearSlopyStencilArray();
    // The file is already committed, so the answer to this checkpoint no longer matters.
    checkpoint();
    return 1;
}

// Returns 0 with a message key on failure, and 1 on success or on a stop. The chosen pages are not
// converted until the loop near the end, so an earlier failure leaves their content alone.
int CProject::LoadPageData(const QString& path, const std::vector<qsizetype>& pageIndexes, int event)
{
    takePathNames(path);
    m_strBaseFolder = m_strProjectFolder;
    m_nEventType = event;
    ClearSlopyStencilArray();
    reportProgress(0);
    const auto fail = [this](const char* key) {
        m_strErrorText = QLatin1String(key);
        ClearSlopyStencilArray();
        return 0;
    };
    // Without an album the count is 0, so each selection is refused: an empty one by the first
    // test, a longer one by the second.
    const qsizetype pageCount = m_pAlbum ? qsizetype(m_pAlbum->pageObjects().size()) : 0;
    if (pageIndexes.empty() || qsizetype(pageIndexes.size()) > pageCount)
        return fail("STR_PAGE_REPLACE_WARNING_SELECT_PAGE_UNJUST");
    // The whole selection is checked before the file is opened; the conversion loop relies on this
    // and uses the pages without testing them again.
    for (const qsizetype index : pageIndexes)
        if (index < 0 || index >= pageCount || !m_pAlbum->pageObjects()[size_t(index)])
            return fail("STR_PAGE_REPLACE_WARNING_SELECT_PAGE_UNJUST");

    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return fail("STR_PAGE_REPLACE_WARNING_LOAD_DATA");
    // The version byte is read on its own, so a file from a newer format is reported as such
    // before its header is judged by rules that may not fit it.
    QByteArray header = file.read(1);
    if (header.size() != 1)
        return fail("STR_PAGE_REPLACE_WARNING_LOAD_DATA");
    const uint8_t version = uint8_t(header[0]);
    if (version > kFormatVersion)
        return fail("STR_ERROR_PAGE_OPEN_VERSION_ERROR");
    m_nFormatVersion = version;
    if (m_pProgress)
        m_pProgress->setSaveFormatVersion(version);
    if (checkpoint() == Step::Stop)
        return 1;
    header += file.read(kPageDataHeaderSize - 1);
    if (header.size() != kPageDataHeaderSize)
        return fail("STR_PAGE_REPLACE_WARNING_LOAD_DATA");
    // The mode SavePageData writes exported pages with. It is set before PreparePageData, which
    // copies it into the record.
    m_nSaveMode = 1;
    if (checkpoint() == Step::Stop)
        return 1;
    // The digest is computed over a copy, because the stored checksum in the original header is
    // still needed for the comparison.
    QByteArray signedHeader = header;
    signedHeader.replace(kChecksumOffset, kChecksumLength, QByteArray::fromStdString(KROSha256::checksumPlaceholder()));
    if (pdfHex(signedHeader) != header.mid(kChecksumOffset, kChecksumLength))
        return fail("STR_PAGE_REPLACE_WARNING_LOAD_DATA");
    reportProgress(20);

    // The thumbnail's size comes from the file: it must lie inside it.
    const quint64 thumbnailSize = pdfGetU64(header, kPageDataThumbnailSizeOffset);
    const qint64 left = file.size() - kPageDataHeaderSize;
    // The limit is tested first and unsigned, so a huge stored value is rejected before the cast
    // to qint64 could make it negative.
    if (thumbnailSize > quint64(kMaxThumbnailBytes) || qint64(thumbnailSize) > left)
        return fail("STR_PAGE_REPLACE_WARNING_LOAD_DATA");
    // The document is whatever follows the thumbnail: with 1000 bytes after the header and a
    // thumbnail of 300, it is 700 bytes long.
    const qint64 documentSize = left - qint64(thumbnailSize);
    if (documentSize > kMaxPageDocumentBytes)
        return fail("STR_PAGE_REPLACE_WARNING_LOAD_DATA");
    if (!QDir().mkpath(pictureCacheFolder()))
        return fail("STR_ERROR_PROJECT_OPEN");
    // The document is checked and parsed in one pass as it is read, its pictures decoded on the
    // way; one that does not verify or ends early takes them with it.
    PreparePageData();
    const CheckedDocumentReader::Result read =
        m_pageData.ReadCheckedDocument(file.handle(), kPageDataHeaderSize + qint64(thumbnailSize), documentSize);
    file.close();
    if (read != CheckedDocumentReader::Result::Read)
        return fail("STR_PAGE_REPLACE_WARNING_LOAD_DATA");
    if (checkpoint() == Step::Stop) {
        // The read has succeeded, so the picture files it made are still on disk and a stop has to
        // discard them explicitly.
        m_pageData.DiscardMadeFiles();
        return 1;
    }
    // Done before the page specification and the conversion rules are looked up, since both go by
    // this id.
    if (version <= 8)
        m_pageData.pageFileId = pdfRenamedCover(m_pageData.pageFileId, GetBookType(), GetPageSize());
    if (checkpoint() == Step::Stop)
        return 1;
    CKROXmlBookIndex index;
    if (!index.ReadXMLFile(KROUtils::bookIndexXmlFilePath()))
        return fail("STR_PAGE_REPLACE_WARNING_LOAD_DATA");
    if (checkpoint() == Step::Stop)
        return 1;
    reportProgress(30);
    // Only decorations the document carries come back; a reference to anything else is dropped.
    for (TKROObjectData& record : m_pageData.objects) {
        TKROPictData& picture = record.picture;
        bool carried = false;
        for (const auto& decoration : m_pageData.decorations)
            carried = carried || (decoration && decoration->kind == picture.decorationKind &&
                                  decoration->index == picture.decorationIndex);
        // Kind and index must both match a carried decoration, and only boxes may keep one. Kind
        // -1 matches neither branch in buildPage, so the box is built plain. This has to happen
        // before SetPageData.
        if (record.kind != kObjectTypeBox || !carried) {
            picture.decorationKind = -1;
            picture.decorationIndex = 0;
        }
    }
    reportProgress(40);

    const std::optional<QVariantList> rules = index.ReadConvRuleInfo(m_pageData.bookInfo);
    // Missing rules refuse the file, while an empty list goes on: a page of the same layout can
    // still take the content without a rule.
    if (!rules)
        return fail("STR_PAGE_REPLACE_WARNING_REPLACE_DISABLE");
    const QString specFile = index.GetBookSpecFilePath(m_pageData.bookInfo);
    const QVariantMap pageInfo =
        specFile.isEmpty() ? QVariantMap()
                           : CKROXmlBookIndex::GetSpecPageInfo(KROUtils::xmlRootFolderPath() + specFile, m_pageData.pageFileId);
    if (pageInfo.isEmpty())
        return fail("STR_PAGE_REPLACE_WARNING_REPLACE_DISABLE");
    // A temporary page, built once from the record and then used as the source for each chosen
    // page.
    KROPageObject source(0, pageInfo, nullptr, false);
    reportProgress(50);
    SetPageData(source);
    if (checkpoint() == Step::Stop)
        return 1;
    reportProgress(60);

    const bool link = m_pAlbum->saveMode() == 2 && event == 5 && m_pageData.saveMode == 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // The path without its extension: "dir/page.ext" gives "dir/page". A path without a dot is
    // used whole.
    const QString loadDir = dot < 0 ? path : path.left(dot);
    const QString& documentId = m_pageData.pageFileId;
    // Counts in tenths of a percent, so 600 is 60%. The pages share 300: four pages add 75 each
    // and report 67, 75, 82 and 90.
    int accumulator = 600;
    bool anyTook = false;
    for (const qsizetype pageIndex : pageIndexes) {
        KROPageObject& target = *m_pAlbum->pageObjects()[size_t(pageIndex)];
        const QString targetId = target.getPageFileId();
        bool took = false;
        for (const QVariant& value : *rules) {
            const QVariantMap rule = value.toMap();
            if (CKROXmlBookIndex::isNoConvert(rule))
                continue;
            for (const QVariant& from : rule.value(QStringLiteral("ConvRule_From")).toList()) {
                // The document's id must match exactly, while the target's id below is compared
                // without regard to case.
                if (from.toString() != documentId)
                    continue;
                for (const QVariant& to : rule.value(QStringLiteral("ConvRule_To")).toList()) {
                    // took limits each page to one conversion, even if several rules or targets
                    // would fit.
                    if (took || to.toString().compare(targetId, Qt::CaseInsensitive) != 0)
                        continue;
                    target.convPageObjectForUndo(source, loadDir, link);
                    took = true;
                }
                // Stopping here does not take back conversions already made, on this page or on
                // earlier ones.
                if (checkpoint() == Step::Stop)
                    return 1;
            }
        }
        // The same layout takes the page as it is; once is enough when a rule already did.
        if (!took && documentId == targetId) {
            target.convPageObjectForUndo(source, loadDir, link);
            took = true;
        }
        // Only pages that received content from a file of version 16 or older go through this
        // reload.
        if (took && version <= 16)
            target.reloadImageIfHeic();
        anyTook = anyTook || took;
        if (checkpoint() == Step::Stop)
            return 1;
        accumulator += 300 / int(pageIndexes.size());
        reportProgress(accumulator / 10);
    }
    reportProgress(100);
    ClearSlopyStencilArray();
    // One converted page is enough for success; the load fails only if none of the chosen pages
    // could take the content.
    if (!anyTook)
        return fail("STR_PAGE_REPLACE_WARNING_LOAD_DATA");
    checkpoint();
    return 1;
}

} // namespace lumora
