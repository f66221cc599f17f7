// The project file: writing the album as one container and reading it back into a new album.
#include "project/engine/CProject.h"

#include "foundation/AppServices.h"
#include "foundation/codec/KROSha256.h"
#include "foundation/codec/Sha256.h"
#include "foundation/extensions/StringExtensions.h"
#include "foundation/utils/KROUtils.h"
#include "foundation/utils/KROUtilsFiles.h"
#include "model/album/KROAlbumObject.h"
#include "model/cache/KROOrganizerData.h"
#include "model/page/KROPageObject.h"
#include "platform/AtomicFile.h"
#include "platform/MainThread.h"
#include "platform/Strings.h"
#include "platform/WorkerPool.h"
#include "platform/gfx/Image.h"
#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImageSource.h"
#include "project/bookindex/KRONewBookRecord.h"
#include "project/bookindex/KROProductDefaultsSnapshot.h"
#include "project/engine/CProjectProgress.h"
#include "project/engine/CheckedDocumentReader.h"
#include "project/engine/ParallelWorkerContact.h"
#include "project/engine/PositionalFileDevice.h"
#include "project/engine/Util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <limits>
#include <functional>
#include <thread>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <unistd.h>

namespace lumora {

namespace {

constexpr qint64 kProjectCopyBlock = 65536;

QByteArray pfHex(SHA256& digest)
{
    uint8_t value[32];
    digest.Final(value);
    return QByteArray(reinterpret_cast<const char*>(value), 32).toHex();
}

QByteArray pfHashOf(const QByteArray& bytes)
{
    SHA256 digest;
    if (!bytes.isEmpty())
        digest.Push(bytes.constData(), uint32_t(bytes.size()));
    return pfHex(digest);
}

void pfPut(QByteArray& bytes, qint64 offset, quint64 value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[offset + i] = char((value >> (8 * i)) & 0xff);
}

quint64 pfGet(const QByteArray& bytes, qint64 offset, int width)
{
    quint64 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(offset + i));
    return value;
}

// The text of a fixed field up to its first zero.
QByteArray pfFieldText(const QByteArray& bytes, qint64 offset, qint64 length)
{
    const QByteArray field = bytes.mid(offset, length);
    const qsizetype zero = field.indexOf('\0');
    return zero < 0 ? field : field.left(zero);
}

// a + b within the range of a file offset.
bool pfAdd(qint64& total, quint64 part)
{
    const quint64 limit = quint64(std::numeric_limits<qint64>::max());
    if (total < 0 || part > limit || quint64(total) > limit - part)
        return false;
    total = qint64(quint64(total) + part);
    return true;
}

bool pfReadExactly(QIODevice& device, qint64 length, QByteArray& out)
{
    out = device.read(length);
    return out.size() == length;
}

// The application version as four bytes; nothing when it has not exactly four numeric parts
// of one byte each.
std::optional<std::array<uint8_t, 4>> pfApplicationVersion()
{
    const QStringList parts = QStringLiteral(LUMORA_VERSION).split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    std::array<uint8_t, 4> version{};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int value = parts[i].toInt(&ok);
        if (!ok || value < 0 || value > 255)
            return std::nullopt;
        version[size_t(i)] = uint8_t(value);
    }
    return version;
}

uint8_t pfSystemByte(const char* name)
{
    AppServices* services = AppServices::instance();
    return services ? uint8_t(services->getSystemValue(QLatin1String(name)).toInt() & 0xff) : 0;
}

// Old "bdp" books named their covers by other ids; each id is mapped at most once.
QString pfMappedCoverId(const QString& id, const QString& bookType, const QString& size)
{
    if (bookType.compare(QLatin1String("bdp"), Qt::CaseInsensitive) != 0)
        return id;
    static const char* const a3q[][2] = {{"cover10", "cover20"}, {"cover20", "cover30"}, {"cover30", "cover40"}};
    static const char* const a4[][2] = {{"cover40", "cover20"}, {"cover50", "cover30"}, {"cover60", "cover40"}};
    const char* const(*table)[2] = nullptr;
    if (size.compare(QLatin1String("a3q"), Qt::CaseInsensitive) == 0)
        table = a3q;
    else if (size.compare(QLatin1String("a4"), Qt::CaseInsensitive) == 0)
        table = a4;
    if (!table)
        return id;
    for (int i = 0; i < 3; ++i)
        if (id.compare(QLatin1String(table[i][0]), Qt::CaseInsensitive) == 0)
            return QLatin1String(table[i][1]);
    return id;
}

// The offset of the first `marker` in [from, to) of the file; -1 when there is none. An open
// looks through the whole file here before it reads a document, so the range is searched in
// pieces on the worker pool, each read by position.
qint64 pfFirstMarker(int fd, qint64 from, qint64 to, std::string_view marker)
{
    constexpr qint64 kPiece = qint64(8) << 20;
    const qint64 overlap = qint64(marker.size()) - 1;
    if (fd < 0 || to - from < qint64(marker.size()))
        return -1;
    const qint64 pieces = (to - from + kPiece - 1) / kPiece;
    std::atomic<qint64> first{std::numeric_limits<qint64>::max()};
    WorkerPool::shared().parallelFor(int(pieces), 1, [&](int begin, int end) {
        // No piece reads more than the range holds: a small file gets a small buffer.
        std::unique_ptr<char[]> buffer(new char[size_t(std::min(kPiece + overlap, to - from))]);
        for (int p = begin; p < end; ++p) {
            const qint64 start = from + kPiece * p;
            if (start >= first.load())
                continue;
            const qint64 length = std::min(kPiece + overlap, to - start);
            qint64 got = 0;
            while (got < length) {
                const ssize_t n = ::pread(fd, buffer.get() + got, size_t(length - got), off_t(start + got));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                got += n;
            }
            const void* hit = ::memmem(buffer.get(), size_t(got), marker.data(), marker.size());
            if (!hit)
                continue;
            const qint64 at = start + (static_cast<const char*>(hit) - buffer.get());
            qint64 seen = first.load();
            while (at < seen && !first.compare_exchange_weak(seen, at)) {
            }
        }
    });
    const qint64 found = first.load();
    return found == std::numeric_limits<qint64>::max() ? -1 : found;
}

// How the pictures of a project were stored, read from its data: the byte of the header says
// nothing. The first picture given by path decides: a path inside the project's folder is a copy
// beside the file (3), any other a link (2); no picture by path means everything is inside (1).
// This looks in [from, to) for the first picture by path: nothing when there is none.
constexpr std::string_view kPathPictureMarker = "<data format-type=\"filepath\"";

// The mode the picture element at `found` stands for, read by position (the file's offset is
// left to whoever reads it meanwhile).
int32_t pfSaveModeOfElement(int fd, qint64 found, qint64 to, const QString& baseFolder, const QString& projectName)
{
    // The rest of the element, which may be long.
    QByteArray window;
    qint64 at = found;
    while (window.indexOf('>') < 0 && at < to) {
        const qsizetype was = window.size();
        window.resize(was + qsizetype(std::min<qint64>(kProjectCopyBlock, to - at)));
        const ssize_t n = ::pread(fd, window.data() + was, size_t(window.size() - was), off_t(at));
        if (n < 0 && errno == EINTR) {
            window.resize(was);
            continue;
        }
        window.resize(was + std::max<qsizetype>(qsizetype(n), 0));
        if (n <= 0)
            break;
        at += n;
    }
    const qsizetype end = window.indexOf('>');
    const QByteArray element = window.left(end < 0 ? window.size() : end);
    const qsizetype valueAt = element.indexOf(" value=\"");
    QString value;
    if (valueAt >= 0) {
        const qsizetype start = valueAt + 8;
        const qsizetype close = element.indexOf('"', start);
        value = QString::fromUtf8(element.mid(start, close < 0 ? -1 : close - start));
        value.replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&apos;"), QLatin1String("'"))
            .replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
    }
    if (value.isEmpty())
        return 2;
    if (QFileInfo(baseFolder + value).isFile())
        return 3;
    if (!QFileInfo(value).isFile() && value.startsWith(QLatin1Char('/') + projectName + QLatin1Char('/')))
        return 3;
    return 2;
}

std::optional<int32_t> pfDetectSaveMode(QFile& file, qint64 from, qint64 to, const QString& baseFolder,
                                        const QString& projectName)
{
    const qint64 found = pfFirstMarker(file.handle(), from, to, kPathPictureMarker);
    if (found < 0)
        return std::nullopt;
    return pfSaveModeOfElement(file.handle(), found, to, baseFolder, projectName);
}

} // namespace

// --- worker contact ---

CProject::Step CProject::checkpoint() const
{
    if (!m_pProgress)
        return Step::Go;
    while (m_pProgress->threadStateFlag() == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return m_pProgress->threadStateFlag() == 2 ? Step::Stop : Step::Go;
}

bool CProject::cancelled() const { return m_pProgress && m_pProgress->isCancel(); }

void CProject::reportProgress(double value) const
{
    if (m_pProgress)
        m_pProgress->requestSetValuePI(value);
}

void CProject::takePathNames(const QString& path)
{
    const QByteArray bytes = path.toUtf8();
    m_strProjectName =
        QString::fromStdString(Util::GetProjectName(std::string_view(bytes.constData(), size_t(bytes.size()))));
    m_strProjectFolder = QFileInfo(path).path();
}

// --- small pieces ---

QString CProject::CreateStringDataCheckSum(const QString& text)
{
    return QString::fromLatin1(pfHashOf(text.toUtf8()));
}

qint64 CProject::SaveStringData(const std::string& text, QIODevice& device)
{
    if (!device.isSequential() && !device.seek(device.size()))
        return -1;
    const qint64 length = qint64(text.size());
    return device.write(text.data(), length) == length ? length : -1;
}

qint64 CProject::PaddingProc(QIODevice& device, qint64 count)
{
    if (count < 0)
        return -1;
    const QByteArray zeros(count, '\0');
    return device.write(zeros) == count ? count : -1;
}

void CProject::PushStringData(const std::string& text, SHA256& digest)
{
    if (!text.empty())
        digest.Push(text.data(), uint32_t(text.size()));
}

void CProject::Dispose()
{
    ClearSlopyStencilArray();
    QDir(QString::fromStdString(GetUserDirectory(1))).removeRecursively();
}

std::optional<QVariantMap> CProject::projectIdSet() const
{
    if (m_strProjectName.isEmpty())
        return std::nullopt;
    const QString path = KROUtils::appUserRootFolderPath() + QLatin1Char('/') + m_strProjectName + QStringLiteral(".idset");
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    const std::optional<QVariantMap> ini = KROUtils::readWindowsIniFile(path);
    if (!ini)
        return std::nullopt;
    return ini->value(QStringLiteral("IDSET")).toMap();
}

QString CProject::GetFileID() const
{
    if (const std::optional<QVariantMap> ids = projectIdSet(); ids && ids->contains(QStringLiteral("fileid")))
        return ids->value(QStringLiteral("fileid")).toString();
    return m_pAlbum ? m_pAlbum->getFileId() : QString();
}

bool CProject::CreateBook(const QStringList& bookStrings, bool adoptOfferedFinish, bool* finishRefused)
{
    std::unique_ptr<KROAlbumObject> album =
        KRONewBookRecord::CreateBook(bookStrings, adoptOfferedFinish, finishRefused);
    if (!album)
        return false;
    m_ownedAlbum = std::move(album);
    m_pAlbum = m_ownedAlbum.get();
    return true;
}

QStringList CProject::GetNewBookCode(const QStringList& bookStrings)
{
    return KRONewBookRecord::GetNewBookCode(bookStrings);
}

std::unique_ptr<KROAlbumObject> CProject::takeAlbum()
{
    if (m_ownedAlbum && m_pAlbum == m_ownedAlbum.get())
        m_pAlbum = nullptr;
    return std::move(m_ownedAlbum);
}

void CProject::SetProofSystemInfoTopList(int32_t proofQueueId)
{
    AppServices* services = AppServices::instance();
    if (!services)
        return;
    services->setConfigurationData(false, 9, 2);
    services->setConfigurationData(qint64(proofQueueId), 9, 0);
    services->setConfigurationData(QVariantMap(), 9, 1);
}

// Warnings about the book opened wait for its window: shown from here they would come before
// it, hold the opening up and keep the window from appearing until they are closed.
void CProject::FontAlert()
{
    const QString key = QStringLiteral("STR_WARNING_NOT_AVAILABLE_FONT");
    if (alertHandler)
        alertHandler(key);
    else
        KROUtils::deferAlertMessage(localizedString(key));
}

void CProject::DifferentOSVersionAlert()
{
    const QString key = QStringLiteral("STR_WARNING_OPEN_DIFFERENT_OS");
    if (alertHandler)
        alertHandler(key);
    else
        KROUtils::deferAlertMessage(localizedString(key));
}

// --- thumbnails ---

std::optional<QByteArray> CProject::PageThumbnailJpeg(qsizetype pageIndex)
{
    if (!m_pAlbum || pageIndex < 0 || size_t(pageIndex) >= m_pAlbum->pageObjects().size())
        return std::nullopt;
    KROPageObject* page = m_pAlbum->pageObjects()[size_t(pageIndex)].get();
    if (!page)
        return std::nullopt;
    std::shared_ptr<const gfx::Image> image;
    if (m_bTemplate) {
        const gfx::Size size = page->getThumbnailSize();
        if (size.width >= 1 && size.height >= 1)
            image = page->thumbnailImageInRect(gfx::Rect(0, 0, size.width, size.height));
    } else {
        image = page->thumbnailData();
    }
    if (!image)
        return std::nullopt;
    // The JPEG carries no alpha: the picture is flattened onto white first.
    QImage flat(image->width(), image->height(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image->toQImage());
    }
    imageio::ImageDestination::Options options;
    options.quality = 1.0;
    const QByteArray jpeg = imageio::ImageDestination::encodeJPEG(*gfx::Image::fromQImage(flat), options);
    if (jpeg.isEmpty())
        return std::nullopt;
    return jpeg;
}

bool CProject::SavePageThumbnail(const QString& path, qsizetype pageIndex)
{
    const std::optional<QByteArray> jpeg = PageThumbnailJpeg(pageIndex);
    return jpeg && AtomicFile::write(path, *jpeg);
}

bool CProject::SetThumbnailData(QIODevice& device, qint64 size, const QByteArray& hash, KROPageObject& page)
{
    const qint64 left = device.size() - device.pos();
    if (size < 0 || size > kMaxThumbnailBytes || size > left) {
        m_strErrorText = QStringLiteral("STR_ERROR_PROJECT_SAVE");
        return false;
    }
    QByteArray bytes;
    if (!pfReadExactly(device, size, bytes)) {
        m_strErrorText = QStringLiteral("STR_ERROR_PROJECT_SAVE");
        return false;
    }
    if (pfHashOf(bytes) != hash) {
        m_strErrorText = QStringLiteral("STR_ERROR_PROJECT_OPEN");
        return false;
    }
    // A page saved without a thumbnail keeps the one it draws itself.
    if (size == 0)
        return true;
    const std::unique_ptr<imageio::ImageSource> source = imageio::ImageSource::createWithData(bytes);
    std::unique_ptr<gfx::Image> image = source ? source->createImage() : nullptr;
    if (!image) {
        m_strErrorText = QStringLiteral("STR_ERROR_PROJECT_OPEN");
        return false;
    }
    const gfx::Size wanted = page.getThumbnailSize();
    const int width = int(wanted.width);
    const int height = int(wanted.height);
    if (width >= 1 && height >= 1 && (image->width() != width || image->height() != height)) {
        QImage scaled(width, height, QImage::Format_ARGB32_Premultiplied);
        scaled.fill(Qt::transparent);
        QPainter painter(&scaled);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, width, height), image->toQImage());
        painter.end();
        image = gfx::Image::fromQImage(scaled);
    }
    page.setThumbnailData(*image);
    return true;
}

// --- saving ---

bool CProject::SaveProject(const QString& path, const QString& targetBasePath)
{
    m_nEventType = 2;
    m_strTargetBasePath = targetBasePath;
    ClearSlopyStencilArray();
    MakeSlopyStencilArray();
    takePathNames(path);
    const auto fail = [this](const char* key) {
        m_strErrorText = QLatin1String(key);
        ClearSlopyStencilArray();
        return false;
    };
    if (!m_pAlbum)
        return fail("STR_ERROR_PROJECT_SAVE");
    // The organizer pictures are the pages' own unless the caller gives others.
    if (!pageOrganizerPictures)
        pageOrganizerPictures = [](const KROPageObject& page) {
            std::vector<CKROOrganizerPicture> pictures;
            for (const auto& data : page.organizerData())
                if (data)
                    pictures.push_back({data->originalPath(), data->cachePath(), data->rotation()});
            return pictures;
        };

    // What does not fit the header is refused before anything is written.
    const std::vector<std::unique_ptr<KROPageObject>>& pages = m_pAlbum->pageObjects();
    const std::optional<std::array<uint8_t, 4>> version = pfApplicationVersion();
    const QByteArray bookStrings[6] = {GetFileID().toUtf8(), GetBookType().toUtf8(), GetPageSize().toUtf8(),
                                       GetPageNum().toUtf8(), GetFinish().toUtf8(), GetColorSpace().toUtf8()};
    bool fits = version && pages.size() <= 255;
    for (const QByteArray& text : bookStrings)
        fits = fits && text.size() < kBookStringSize && !text.contains('\0');
    if (!fits)
        return fail("STR_ERROR_PROJECT_SAVE");

    if (!KROUtils::makeDirectoryFromFilePath(path))
        return fail("STR_ERROR_PROJECT_SAVE");
    if (checkpoint() == Step::Stop)
        return ClearSlopyStencilArray(), true;
    const QString cacheFolder = pictureCacheFolder();
    if (!QDir().mkpath(cacheFolder))
        return fail("STR_ERROR_PROJECT_SAVE");
    const QString materialFolder = m_strProjectFolder + QLatin1Char('/') + m_strProjectName;
    const QFileInfo material(materialFolder);
    if (material.isDir() && !material.isSymLink()) {
        KROUtils::deleteDirectory(materialFolder);
        if (checkpoint() == Step::Stop)
            return ClearSlopyStencilArray(), true;
    }
    if (!QDir().mkpath(m_strProjectFolder))
        return fail("STR_ERROR_PROJECT_SAVE");

    AtomicFile target(path);
    if (!target.open())
        return fail("STR_ERROR_PROJECT_SAVE");
    QFile& out = target.file();
    // Every way out from here drops the temporary; the target stays as it was unless the end is
    // reached.
    const auto end = [&](bool result, const char* key) {
        target.cancel();
        if (key)
            m_strErrorText = QLatin1String(key);
        ClearSlopyStencilArray();
        return result;
    };
    const auto failSize = [&](int64_t size) { return end(false, size == -2 ? "STR_ERROR_PROJECT_SAVE_DISKFULL" : "STR_ERROR_PROJECT_SAVE"); };

    // Everything goes straight into the target, once: the header is written last, over the room
    // kept for it, when the sizes and hashes it holds are known.
    const qint64 headerSize = kPageEntriesOffset + kPageEntrySize * qint64(pages.size());
    if (PaddingProc(out, headerSize) != headerSize)
        return end(false, "STR_ERROR_PROJECT_SAVE");
    reportProgress(0);
    const int64_t maskSize = SaveStencilData(materialFolder, out);
    if (maskSize < 0)
        return failSize(maskSize);
    reportProgress(7);
    const int64_t sloppySize = SaveSlopyBorderData(materialFolder, out);
    if (sloppySize < 0)
        return failSize(sloppySize);
    reportProgress(14);
    const int64_t organizerSize = SaveOrganizerThumnailData(QString(), out);
    if (organizerSize < 0)
        return failSize(organizerSize);
    reportProgress(20);

    struct Entry {
        quint64 thumbnailSize = 0;
        quint64 documentSize = 0;
        QByteArray hash;
    };
    std::vector<Entry> entries(pages.size());
    const double share = pages.empty() ? 0 : 1.0 / double(pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        if (cancelled())
            return end(false, nullptr);
        const std::optional<QByteArray> jpeg = PageThumbnailJpeg(qsizetype(i));
        const QByteArray bytes = jpeg.value_or(QByteArray());
        if (!bytes.isEmpty() && out.write(bytes) != bytes.size())
            return end(false, "STR_ERROR_PROJECT_SAVE");
        entries[i].thumbnailSize = quint64(bytes.size());
        entries[i].hash = pfHashOf(bytes);
        reportProgress(20 + 10 * share * double(i + 1));
    }

    const std::optional<QVariantMap> idSet = projectIdSet();
    const QVariantMap* ids = idSet ? &*idSet : nullptr;
    for (const auto& page : pages)
        if (!page)
            return end(false, "STR_ERROR_PROJECT_SAVE");
    // Pictures inside the file make the documents long and independent of each other: they are
    // written at once. Linked or copied pictures make short documents and copies beside the
    // file, done one after the other.
    if (m_bPagesAtOnce && m_nSaveMode == 1 && pages.size() > 1 && WorkerPool::shared().concurrency() > 1) {
        if (!out.flush())
            return end(false, "STR_ERROR_PROJECT_SAVE");
        const qint64 documentsAt = out.pos();
        std::vector<qint64> sizes;
        const int result = writePageDocumentsAtOnce(out.handle(), documentsAt, materialFolder, ids, sizes);
        if (result == 1)
            return end(true, nullptr);
        if (result == 2)
            return end(false, nullptr);
        if (result < 0)
            return failSize(result);
        qint64 documentsEnd = documentsAt;
        for (size_t i = 0; i < pages.size(); ++i) {
            entries[i].documentSize = quint64(sizes[i]);
            documentsEnd += sizes[i];
        }
        if (!out.seek(documentsEnd))
            return end(false, "STR_ERROR_PROJECT_SAVE");
    } else {
        for (size_t i = 0; i < pages.size(); ++i) {
            const qint64 written = WritePageDocument(*pages[i], out, materialFolder, ids);
            if (written < 0)
                return failSize(written);
            entries[i].documentSize = quint64(written);
            reportProgress(30 + 30 * share * double(i + 1));
        }
    }

    reportProgress(60);
    QByteArray header(headerSize, '\0');
    header[0] = char(kFormatVersion);
    for (int i = 0; i < 6; ++i)
        header[1 + i] = char(bookStrings[i].size() & 0xff);
    header[7] = char(pages.size());
    for (int i = 0; i < 4; ++i)
        header[8 + i] = char((*version)[size_t(i)]);
    header[12] = 2;
    header[13] = 1;
    AppServices* services = AppServices::instance();
    header[14] = char((services ? services->displayMode() : 0) & 0xff);
    header[15] = char(!m_bTemplate ? 0 : m_nTemplateSaveMode == 1 ? 1 : m_nTemplateSaveMode == 3 ? 2 : 3);
    if (checkpoint() == Step::Stop)
        return end(true, nullptr);
    const std::string placeholder = KROSha256::checksumPlaceholder();
    header.replace(kChecksumOffset, kChecksumLength, QByteArray::fromStdString(placeholder));
    for (int i = 0; i < 6; ++i)
        header.replace(kBookStringsOffset + kBookStringSize * i, bookStrings[i].size(), bookStrings[i]);
    if (checkpoint() == Step::Stop)
        return end(true, nullptr);
    const qint64 proofId = services ? services->configurationData(9, 0).toLongLong() : 0;
    pfPut(header, kProofQueueIdOffset, quint64(uint32_t(int32_t(proofId))), 4);
    pfPut(header, kProofQueueIdOffset + 4, quint64(uint32_t(int32_t(m_pAlbum->bookItemCode()))), 4);
    header[472] = char(pfSystemByte("os-version-major"));
    header[473] = char(pfSystemByte("os-version-minor"));
    header[474] = char(pfSystemByte("os-version-revision"));
    reportProgress(70);
    pfPut(header, kSetSizesOffset, quint64(maskSize), 8);
    pfPut(header, kSetSizesOffset + 8, quint64(sloppySize), 8);
    pfPut(header, kSetSizesOffset + 16, quint64(organizerSize), 8);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (cancelled())
            return end(false, nullptr);
        const qint64 at = kPageEntriesOffset + kPageEntrySize * qint64(i);
        pfPut(header, at, entries[i].thumbnailSize, 8);
        pfPut(header, at + 8, entries[i].documentSize, 8);
        header.replace(at + 16, kChecksumLength, entries[i].hash);
    }
    reportProgress(80);
    header.replace(kChecksumOffset, kChecksumLength, pfHashOf(header));
    reportProgress(90);
    if (!out.seek(0) || out.write(header) != header.size())
        return end(false, "STR_ERROR_PROJECT_SAVE");
    if (checkpoint() == Step::Stop)
        return end(true, nullptr);
    if (!target.commit()) {
        m_strErrorText = QStringLiteral("STR_ERROR_PROJECT_SAVE");
        ClearSlopyStencilArray();
        return false;
    }
    reportProgress(100);
    m_strProjectPath = path;
    ClearSlopyStencilArray();
    return true;
}

int CProject::writePageDocumentsAtOnce(int fd, qint64 offset, const QString& materialFolder,
                                       const QVariantMap* fileIdDict, std::vector<qint64>& sizes)
{
    const std::vector<std::unique_ptr<KROPageObject>>& pages = m_pAlbum->pageObjects();
    const size_t count = pages.size();
    // Measured in page order, so the pictures are numbered as one document after the other
    // would number them; every document then has its place before any is written.
    sizes.assign(count, 0);
    std::vector<qint64> offsets(count, 0);
    qint64 at = offset;
    for (size_t i = 0; i < count; ++i) {
        const qint64 length = measurePageDocument(*pages[i], materialFolder, fileIdDict);
        if (length < 0)
            return int(length);
        offsets[i] = at;
        sizes[i] = length;
        at += length;
    }
    // The room taken at once: a full volume shows here rather than half-way through a picture.
    if (at > offset && ::fallocate(fd, 0, off_t(offset), off_t(at - offset)) != 0 && errno == ENOSPC)
        return -2;

    ParallelWorkerContact contact(m_pProgress);
    const std::function<bool()> keepGoing = [&contact] { return contact.keepGoing(); };
    std::atomic<int> failure{0};
    WorkerPool::shared().parallelFor(int(count), 1, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            if (!contact.keepGoing())
                continue;
            PositionalFileDevice device(fd, offsets[size_t(i)]);
            qint64 written = device.open(QIODevice::WriteOnly)
                                 ? writePageDocument(*pages[size_t(i)], device, materialFolder, fileIdDict, keepGoing)
                                 : -1;
            if (!device.flush() && written >= 0)
                written = errno == ENOSPC ? -2 : -1;
            device.close();
            // A picture that changed its size since it was measured would shift every later
            // document: the save fails rather than write a broken file.
            if (written != sizes[size_t(i)] && !contact.halted()) {
                int none = 0;
                failure.compare_exchange_strong(none, written == -2 ? -2 : -1);
                contact.halt();
            }
            contact.itemDone(30, 30, qint64(count));
        }
    });
    if (contact.cancelled())
        return 2;
    if (contact.stopped())
        return 1;
    return failure.load();
}

// --- opening ---

struct CProject::PageDocumentReading {
    using Result = CheckedDocumentReader::Result;
    struct PageRead {
        std::unique_ptr<CKROXmlPageData> record;
        Result result = Result::Stopped;
        qint64 markerAt = -1;
    };

    PageDocumentReading(CProjectProgress* progress, size_t count) : reads(count), contact(progress) {}
    // Every way out waits for the reading; what no page took goes with it.
    ~PageDocumentReading()
    {
        contact.halt();
        join();
        dropFrom(0);
    }
    PageDocumentReading(const PageDocumentReading&) = delete;
    PageDocumentReading& operator=(const PageDocumentReading&) = delete;

    bool overlaps() const { return driver.joinable(); }
    void join()
    {
        if (driver.joinable())
            driver.join();
    }
    // What was decoded for pages that are not built goes again.
    void dropFrom(size_t first)
    {
        for (size_t i = first; i < reads.size(); ++i)
            if (reads[i].record) {
                reads[i].record->DiscardMadeFiles();
                reads[i].record.reset();
            }
    }

    std::vector<PageRead> reads;
    ParallelWorkerContact contact;
    // The first document that failed: those after it are not read, those before it are, as one
    // after the other would read them.
    std::atomic<qsizetype> firstFailed{std::numeric_limits<qsizetype>::max()};
    // The save mode the documents showed, when it is not the one they were first read in.
    std::optional<int32_t> modeFound;
    // A large book's documents are read on `driver` while the album is made; a small book's by
    // `pending`, on the opening thread afterwards.
    std::thread driver;
    std::function<void()> pending;
};

bool CProject::OpenProject(const QString& path)
{
    m_nEventType = 3;
    ClearSlopyStencilArray();
    m_organizerList.clear();
    m_bPartiallyRead = false;
    m_bOSDiffer = false;
    const auto refuse = [this](const char* key) {
        if (key)
            m_strErrorText = QLatin1String(key);
        return false;
    };
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return refuse("STR_ERROR_PROJECT_OPEN");
    takePathNames(path);
    m_strBaseFolder = m_strProjectFolder;
    if (!QDir().mkpath(pictureCacheFolder()))
        return refuse("STR_ERROR_PROJECT_OPEN");
    if (checkpoint() == Step::Stop)
        return refuse(nullptr);
    reportProgress(0);

    const qint64 fileSize = file.size();
    SHA256 digest;
    QByteArray lead;
    if (cancelled())
        return refuse("STR_ERROR_PROJECT_OPEN");
    // What does not begin as a book file does is no book file (or a damaged one); only a file
    // that carries a header digest where every version keeps it is one made by a newer version.
    if (!pfReadExactly(file, kHeaderLeadSize, lead))
        return refuse("STR_ERROR_PROJECT_OPEN_NOT_A_BOOK");
    const uint8_t version = uint8_t(lead[0]);
    if (version > kFormatVersion) {
        QByteArray digestField;
        const bool digestThere = pfReadExactly(file, kChecksumLength, digestField) &&
                                 std::all_of(digestField.cbegin(), digestField.cend(), [](char c) {
                                     return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                                 });
        return refuse(digestThere ? "STR_ERROR_PROJECT_OPEN_VERSION_ERROR" : "STR_ERROR_PROJECT_OPEN_NOT_A_BOOK");
    }
    m_nFormatVersion = version;
    if (m_pProgress)
        m_pProgress->setSaveFormatVersion(version);
    const int pageCount = quint8(lead[7]);
    m_nSaveMode = 1;
    if (m_bTemplate) {
        const int code = quint8(lead[15]);
        if (code >= 1 && code <= 3)
            m_nTemplateSaveMode = code == 1 ? 1 : code == 2 ? 3 : 2;
    }
    digest.Push(lead.constData(), uint32_t(lead.size()));

    const bool organizer = version >= 5;
    const qint64 entriesOffset = organizer ? kPageEntriesOffset : kPageEntriesOffsetV4;
    const qint64 headerSize = entriesOffset + kPageEntrySize * pageCount;
    // The header part must be there before any of it is taken for sizes.
    if (fileSize < headerSize)
        return refuse("STR_ERROR_PROJECT_OPEN_NOT_A_BOOK");
    QByteArray rest;
    if (!pfReadExactly(file, headerSize - kHeaderLeadSize, rest))
        return refuse("STR_ERROR_PROJECT_OPEN");
    const QByteArray header = lead + rest;
    const QByteArray stored = pfFieldText(header, kChecksumOffset, kChecksumLength);
    const std::string placeholder = KROSha256::checksumPlaceholder();
    digest.Push(placeholder.data(), uint32_t(placeholder.size()));
    reportProgress(2);
    QStringList bookStrings;
    for (int i = 0; i < 6; ++i)
        bookStrings.append(QString::fromUtf8(pfFieldText(header, kBookStringsOffset + kBookStringSize * i, kBookStringSize)));
    if (version <= 15)
        bookStrings = GetNewBookCode(bookStrings);
    reportProgress(5);
    int32_t proofId = int32_t(uint32_t(pfGet(header, kProofQueueIdOffset, 4)));
    if (version <= 6)
        proofId = -1;
    int32_t itemCode = int32_t(uint32_t(pfGet(header, kProofQueueIdOffset + 4, 4)));
    if (version <= 12 || itemCode == 0)
        itemCode = -1;
    if (version >= 14) {
        const QString written = QStringLiteral("%1.%2").arg(quint8(header[472])).arg(quint8(header[473]));
        AppServices* services = AppServices::instance();
        const QString running = services ? services->getSystemValue(QStringLiteral("os-version-major")) + QLatin1Char('.') +
                                               services->getSystemValue(QStringLiteral("os-version-minor"))
                                         : written;
        m_bOSDiffer = StringExtensions::compareVersion(written, running) != OrderedSame;
    }
    const quint64 setSizes[3] = {pfGet(header, kSetSizesOffset, 8), pfGet(header, kSetSizesOffset + 8, 8),
                                 organizer ? pfGet(header, kSetSizesOffset + 16, 8) : 0};
    reportProgress(10);
    std::vector<quint64> thumbnailSizes, documentSizes;
    std::vector<QByteArray> hashes;
    for (int i = 0; i < pageCount; ++i) {
        if (cancelled())
            return refuse("STR_ERROR_PROJECT_OPEN");
        const qint64 at = entriesOffset + kPageEntrySize * i;
        thumbnailSizes.push_back(pfGet(header, at, 8));
        documentSizes.push_back(pfGet(header, at + 8, 8));
        hashes.push_back(pfFieldText(header, at + 16, kChecksumLength));
        reportProgress(10 + 5.0 * double(i + 1) / double(pageCount));
    }
    digest.Push(header.constData() + kBookStringsOffset, uint32_t(headerSize - kBookStringsOffset));
    reportProgress(20);
    if (pfHex(digest) != stored)
        return refuse("STR_ERROR_PROJECT_OPEN_NOT_A_BOOK");

    // Every size must lie inside the file before anything of that size is read.
    qint64 total = headerSize;
    bool inside = true;
    for (const quint64 size : setSizes)
        inside = inside && size <= quint64(kMaxSetBytes) && pfAdd(total, size);
    std::vector<qint64> thumbnailOffsets, documentOffsets;
    for (int i = 0; i < pageCount && inside; ++i) {
        thumbnailOffsets.push_back(total);
        inside = thumbnailSizes[size_t(i)] <= quint64(kMaxThumbnailBytes) && pfAdd(total, thumbnailSizes[size_t(i)]);
    }
    for (int i = 0; i < pageCount && inside; ++i) {
        documentOffsets.push_back(total);
        inside = documentSizes[size_t(i)] <= quint64(kMaxPageDocumentBytes) && pfAdd(total, documentSizes[size_t(i)]);
    }
    if (!inside || total > fileSize)
        return refuse("STR_ERROR_PROJECT_OPEN");

    // The sets and thumbnails are searched for a picture by path here; the documents, the bulk
    // of the file, are searched while they are read.
    const qint64 documentsFrom = documentOffsets.empty() ? total : documentOffsets.front();
    const std::optional<int32_t> modeBeforeDocuments =
        pfDetectSaveMode(file, headerSize, documentsFrom, m_strBaseFolder, m_strProjectName);
    const bool modeFromDocuments = !modeBeforeDocuments;
    m_nSaveMode = modeBeforeDocuments.value_or(1);
    reportProgress(22);
    // The documents, the bulk of the file, are read from here on; the album, its sets and
    // thumbnails are made meanwhile. Only the documents report progress until they are done.
    std::vector<qint64> sizes;
    for (const quint64 size : documentSizes)
        sizes.push_back(qint64(size));
    const std::unique_ptr<PageDocumentReading> reading =
        startPageDocuments(file.handle(), documentOffsets, std::move(sizes), !modeFromDocuments);
    const bool reportHead = !reading->overlaps();
    const auto headProgress = [&](double value) {
        if (reportHead)
            reportProgress(value);
    };
    const KROProductDefaultsSnapshot productBefore;
    // A template takes the finish its product offers; a book made for a finish that is no longer
    // offered says so.
    bool finishRefused = false;
    if (!CreateBook(bookStrings, KROUtilsFiles::isKRO2TemplateProjectFileWithUti(path), &finishRefused))
        return refuse(finishRefused ? "STR_ERROR_PROJECT_OPEN_FINISH" : "STR_ERROR_PROJECT_OPEN");
    headProgress(25);
    // From here the book exists: a failure puts the user's product back and leaves the album
    // marked as read in part.
    const auto partial = [&](const char* key) {
        if (key)
            m_strErrorText = QLatin1String(key);
        m_bPartiallyRead = true;
        productBefore.restore();
        return false;
    };
    m_pAlbum->setSaveMode(m_nSaveMode);
    if (m_bTemplate && m_pProgress)
        m_pProgress->setTemplateSaveMode(m_nTemplateSaveMode);
    if (!file.seek(headerSize) || !SetStencilData(file, qint64(setSizes[0])))
        return partial("STR_ERROR_PROJECT_OPEN");
    headProgress(27);
    if (!SetSlopyBorderData(file, qint64(setSizes[1])))
        return partial("STR_ERROR_PROJECT_OPEN");
    if (organizer && !SetOrganizerThumbnailData(file, qint64(setSizes[2])))
        return partial("STR_ERROR_PROJECT_OPEN");

    headProgress(30);
    const std::vector<std::unique_ptr<KROPageObject>>& pages = m_pAlbum->pageObjects();
    if (pages.empty())
        return partial("STR_ERROR_PROJECT_OPEN");
    const qsizetype count = std::min<qsizetype>(pageCount, qsizetype(pages.size()));
    for (qsizetype i = 0; i < count; ++i) {
        // A thumbnail that does not read leaves the page its own and the error text.
        if (pages[size_t(i)] && file.seek(thumbnailOffsets[size_t(i)]))
            SetThumbnailData(file, qint64(thumbnailSizes[size_t(i)]), hashes[size_t(i)], *pages[size_t(i)]);
        headProgress(30 + 5.0 * double(i + 1) / double(count));
    }

    headProgress(35);
    if (!finishPageDocuments(*reading, count, bookStrings))
        return partial(nullptr);

    file.close();
    reportProgress(100);
    SetProofSystemInfoTopList(proofId);
    m_pAlbum->setItemCode(QVariant(qint64(itemCode)));
    if (m_pAlbum->saveMode() == -1) {
        m_nSaveMode = 1;
        m_pAlbum->setSaveMode(1);
    }
    m_strProjectPath = path;
    m_pAlbum->setAlbumFilePath(path);
    if (version <= 16)
        for (const auto& page : pages)
            if (page)
                page->reloadImageIfHeic();
    if (m_bFontAlert)
        FontAlert();
    if (m_bOSDiffer)
        DifferentOSVersionAlert();
    if (checkpoint() == Step::Stop)
        return partial(nullptr);
    return true;
}

std::unique_ptr<CProject::PageDocumentReading> CProject::startPageDocuments(int fd, std::vector<qint64> offsets,
                                                                            std::vector<qint64> sizes, bool modeKnown)
{
    using Result = CheckedDocumentReader::Result;
    const size_t count = offsets.size();
    auto reading = std::make_unique<PageDocumentReading>(m_pProgress, count);
    // The records' context is taken here, on the opening thread: the reading touches no state of
    // the engine, which the album's building uses meanwhile.
    CKROXmlPageData context;
    prepareRecord(context);
    const auto makeRecord = [isTemplate = context.isTemplate, formatVersion = context.formatVersion,
                             baseFolder = context.baseFolder, eventType = context.eventType,
                             albumSaveMode = context.albumSaveMode, cacheFolder = context.cacheFolder](int32_t mode) {
        auto record = std::make_unique<CKROXmlPageData>();
        record->saveMode = mode;
        record->isTemplate = isTemplate;
        record->formatVersion = formatVersion;
        record->baseFolder = baseFolder;
        record->eventType = eventType;
        record->albumSaveMode = albumSaveMode;
        record->cacheFolder = cacheFolder;
        record->deferSync = true;
        return record;
    };
    qint64 documentBytes = 0;
    for (const qint64 size : sizes)
        documentBytes += size;
    // A few small documents read in less time than waking the pool (or a thread) takes: they
    // are read on the opening thread, after the album is made.
    const bool small = documentBytes < kInlineDocumentBytes;
    // A large book's documents are read by as many threads as the process has processors: more
    // would only take turns on them, each with its own blocks in the caches.
    const int readers = small ? 1 : WorkerPool::usableCores();
    const QString baseFolder = m_strBaseFolder, projectName = m_strProjectName;
    const int32_t firstMode = m_nSaveMode;
    PageDocumentReading& r = *reading;
    auto work = [&r, fd, offsets = std::move(offsets), sizes = std::move(sizes), modeKnown, readers, baseFolder,
                 projectName, firstMode, makeRecord]() mutable {
        const size_t count = offsets.size();
        int32_t mode = firstMode;
        // Until a picture by path is met, the documents are read as if every picture were inside;
        // the first one met decides the mode, and a book of linked or copied pictures (short
        // documents) is read again in its own mode.
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t i = 0; i < count; ++i)
                r.reads[i] = PageDocumentReading::PageRead{makeRecord(mode), Result::Stopped, -1};
            const double from = pass == 0 ? 35 : 65;
            const double span = pass == 0 ? 55 : 25;
            r.contact.restartCount();
            WorkerPool::shared().parallelFor(
                int(count), 1,
                [&](int begin, int end) {
                for (int i = begin; i < end; ++i) {
                    PageDocumentReading::PageRead& read = r.reads[size_t(i)];
                    if (!r.contact.keepGoing() || i > r.firstFailed.load())
                        continue;
                    const std::function<bool()> keepGoing = [&r, i] {
                        return i < r.firstFailed.load() && r.contact.keepGoing();
                    };
                    read.result = read.record->ReadCheckedDocument(fd, offsets[size_t(i)], sizes[size_t(i)], keepGoing,
                                                                   modeKnown ? std::string_view() : kPathPictureMarker,
                                                                   &read.markerAt);
                    if (read.result != Result::Read && read.result != Result::Stopped) {
                        qsizetype seen = r.firstFailed.load();
                        while (i < seen && !r.firstFailed.compare_exchange_weak(seen, i)) {
                        }
                    }
                    r.contact.itemDone(from, span, qint64(count));
                }
                },
                readers);
            if (modeKnown || r.contact.halted() || r.firstFailed.load() != std::numeric_limits<qsizetype>::max())
                break;
            modeKnown = true;
            qint64 first = -1;
            for (const PageDocumentReading::PageRead& read : r.reads)
                if (read.markerAt >= 0 && (first < 0 || read.markerAt < first))
                    first = read.markerAt;
            if (first < 0)
                break;
            const qint64 end = offsets.empty() ? first : offsets.back() + sizes.back();
            const int32_t found = pfSaveModeOfElement(fd, first, end, baseFolder, projectName);
            if (found == mode)
                break;
            r.dropFrom(0);
            mode = found;
            r.modeFound = found;
        }
    };
    if (small)
        r.pending = std::move(work);
    else
        r.driver = std::thread(std::move(work));
    return reading;
}

bool CProject::finishPageDocuments(PageDocumentReading& reading, qsizetype count, const QStringList& bookStrings)
{
    using Result = CheckedDocumentReader::Result;
    if (reading.pending) {
        reading.pending();
        reading.pending = nullptr;
    }
    reading.join();
    std::vector<PageDocumentReading::PageRead>& reads = reading.reads;
    const std::vector<std::unique_ptr<KROPageObject>>& pages = m_pAlbum->pageObjects();
    count = std::min<qsizetype>(count, qsizetype(reads.size()));
    ParallelWorkerContact& contact = reading.contact;
    if (contact.cancelled() || contact.stopped()) {
        if (contact.cancelled())
            m_strErrorText = QStringLiteral("STR_ERROR_PROJECT_OPEN");
        return false;
    }
    if (reading.modeFound) {
        m_nSaveMode = *reading.modeFound;
        m_pAlbum->setSaveMode(m_nSaveMode);
    }
    // Documents of pages the album does not have are not used.
    reading.dropFrom(size_t(std::max<qsizetype>(count, 0)));
    for (qsizetype i = 0; i < count; ++i)
        if (!pages[size_t(i)] && reads[size_t(i)].record) {
            reads[size_t(i)].record->DiscardMadeFiles();
            reads[size_t(i)].record.reset();
        }
    // A document that cannot be read at its place is damage of the container; one that does not
    // verify or ends early is refused. The pages before the first such one are built, as they
    // would be one after the other.
    QString failure;
    for (qsizetype i = 0; i < count; ++i) {
        const PageDocumentReading::PageRead& read = reads[size_t(i)];
        if (read.record && read.result != Result::Read && read.result != Result::Stopped) {
            failure = read.result == Result::Unreadable ? QStringLiteral("STR_ERROR_PROJECT_SAVE")
                                                        : QStringLiteral("STR_ERROR_PROJECT_OPEN");
            break;
        }
    }
    // The pictures of the pages to be built are written already; their way to the disk goes on
    // behind the opening, and the page cache, which names them for a recovery, waits for it.
    qsizetype built = 0;
    while (built < count && (!reads[size_t(built)].record || reads[size_t(built)].result == Result::Read))
        ++built;
    QStringList made;
    for (qsizetype i = 0; i < built; ++i)
        if (reads[size_t(i)].record)
            made += reads[size_t(i)].record->madeFiles;
    if (built > 0)
        AtomicFile::syncInBackground(made, pictureCacheFolder());
    for (qsizetype i = 0; i < count; ++i) {
        KROPageObject* page = pages[size_t(i)].get();
        PageDocumentReading::PageRead& read = reads[size_t(i)];
        if (!page || !read.record)
            continue;
        if (read.result != Result::Read) {
            m_strErrorText = failure.isEmpty() ? QStringLiteral("STR_ERROR_PROJECT_OPEN") : failure;
            reading.dropFrom(size_t(i));
            return false;
        }
        CKROXmlPageData& record = *read.record;
        if (m_nFormatVersion <= 8)
            record.pageFileId = pfMappedCoverId(record.pageFileId, bookStrings.value(1), bookStrings.value(2));
        if (record.pageFileId.compare(page->getPageFileId(), Qt::CaseInsensitive) != 0) {
            m_strErrorText = QStringLiteral("STR_ERROR_PROJECT_OPEN");
            reading.dropFrom(size_t(i));
            return false;
        }
        if (m_pAlbum->saveMode() == -1) {
            m_nSaveMode = 1;
            m_pAlbum->setSaveMode(1);
        }
        buildPage(record, *page);
        read.record.reset();
        reportProgress(90 + 10.0 * double(i + 1) / double(count));
    }
    return true;
}
} // namespace lumora
