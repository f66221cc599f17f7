#include "output/driver/KROPdfBookWriter.h"

#include "foundation/AppServices.h"
#include "foundation/codec/KROZlib.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtilsColor.h"
#include "output/driver/KROInfoPageText.h"
#include "output/driver/KROOutputPage.h"
#include "output/driver/KROPdfPageColor.h"
#include "output/pdf/CDirectPDF.h"
#include "output/pdf/CImageInfo.h"
#include "output/pdf/CTextInfo.h"
#include "platform/WorkerPool.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/ImageBufferPool.h"

#include <QDir>
#include <QFile>
#include <QPointF>
#include <QSizeF>
#include <QVariantMap>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <atomic>
#include <thread>

namespace lumora {

namespace {

const QString kPageFileStem = QStringLiteral("PDFOutputImage");
// A text bitmap is at most a page at 800 dpi; far larger files are none of ours.
constexpr qint64 kMaxTextBitmapBytes = 512ll * 1024 * 1024;

struct PdfTextRecord {
    QString path;
    double x = 0, y = 0, width = 0, height = 0; // points
    double red = 0, green = 0, blue = 0;
    double book[4] = {0, 0, 0, 1}; // grey or CMYK books: the colour in the book's space
    uint32_t pixelWidth = 0, pixelHeight = 0;
};

struct PdfPageTexts {
    bool ok = false;
    std::vector<PdfTextRecord> texts;
};

// "RRGGBB"; a shorter or malformed text gives black.
void pdfHexColor(const QString& text, uint8_t out[3])
{
    out[0] = out[1] = out[2] = 0;
    if (text.size() < 6)
        return;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int value = text.mid(i * 2, 2).toInt(&ok, 16);
        if (!ok) {
            out[0] = out[1] = out[2] = 0;
            return;
        }
        out[i] = uint8_t(value);
    }
}

int pdfOpacity(const QVariantMap& entry, const char* key)
{
    const QVariant value = entry.value(QLatin1String(key));
    if (!value.isValid() || value.toString().trimmed().isEmpty())
        return 100;
    return std::clamp(value.toInt(), 0, 100);
}

int pdfHatchType(const QString& type)
{
    if (type == QLatin1String("SLANT-LEFT"))
        return 1;
    if (type == QLatin1String("SLANT-RIGHT"))
        return 2;
    return 0; // "STANDERD", and a word the writer does not know: no hatching
}

bool compressTextBitmap(const QString& path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly) || in.size() > kMaxTextBitmapBytes)
        return false;
    const std::optional<QByteArray> packed = KROZlib::zlibDeflate(in.readAll());
    in.close();
    if (!packed)
        return false;
    // A page file of this run's private folder, read back once and removed: no sync to disk.
    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(*packed) == packed->size() && out.flush();
}

// The page's text bitmaps, compressed, with their placements in points. With a grey or CMYK
// `bookSpace` each text's colour is also matched into it as the page pictures are, so a text
// prints the ink of a shape of its colour.
PdfPageTexts writePageTexts(KROOutputPage& page, const QString& prefix, const gfx::ColorSpacePtr& bookSpace)
{
    PdfPageTexts result;
    QVariantList info;
    const bool written = page.exportTextBitmaps(prefix, &info);
    const double dpi = page.getDpi() > 0 ? page.getDpi() : 72;
    for (const QVariant& entry : info) {
        const QVariantMap text = entry.toMap();
        PdfTextRecord record;
        record.path = text.value(QStringLiteral("TextDataPath")).toString();
        const QPointF position = text.value(QStringLiteral("TextPosition")).toPointF();
        const QSizeF size = text.value(QStringLiteral("TextPixelSize")).toSizeF();
        record.x = position.x() * dpi / 25400 * 72 / dpi;
        record.y = position.y() * dpi / 25400 * 72 / dpi;
        record.width = size.width() * 72 / 800;
        record.height = size.height() * 72 / 800;
        if (const std::unique_ptr<ColorRGB> color =
                ColorRGB::fromArchiveValues(text.value(QStringLiteral("TextColor")).toMap())) {
            record.red = color->selectColorRed() / 255.0;
            record.green = color->selectColorGreen() / 255.0;
            record.blue = color->selectColorBlue() / 255.0;
            if (bookSpace) {
                const uint8_t rgb[3] = {uint8_t(std::clamp<qint64>(color->selectColorRed(), 0, 255)),
                                        uint8_t(std::clamp<qint64>(color->selectColorGreen(), 0, 255)),
                                        uint8_t(std::clamp<qint64>(color->selectColorBlue(), 0, 255))};
                KROPdfPageColor::pageValues(bookSpace, rgb, record.book);
            }
        }
        record.pixelWidth = uint32_t(std::max(0.0, size.width()));
        record.pixelHeight = uint32_t(std::max(0.0, size.height()));
        result.texts.push_back(record);
    }
    result.ok = written;
    for (const PdfTextRecord& record : result.texts)
        result.ok = result.ok && !record.path.isEmpty() && compressTextBitmap(record.path);
    return result;
}

void removePageFiles(const QString& folder)
{
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    for (const QString& name : dir.entryList({kPageFileStem + QLatin1Char('*')}, QDir::Files | QDir::Hidden))
        dir.remove(name);
}

constexpr int kPagesDrawnAtOnce = 4;
constexpr int kPagesAheadOfTheDocument = 8;

// Starts up to `count` threads running `body`; fewer when the system refuses more.
std::vector<std::thread> startPdfWorkers(size_t count, const std::function<void()>& body)
{
    std::vector<std::thread> pool;
    for (size_t t = 0; t < count; ++t) {
        try {
            pool.emplace_back(body);
        } catch (const std::system_error&) {
            break;
        }
    }
    return pool;
}

std::string expandedLabel(const QString& title,
                          const std::function<std::optional<QString>(const QString&)>& resolver)
{
    const AppServices* services = AppServices::instance();
    const std::optional<QString> label = resolver ? resolver(title)
                                         : services ? services->getStrFromParamElement(title)
                                                    : std::optional(title);
    return label ? label->toStdString() : std::string();
}

// Removes the run's page files whichever way write returns.
struct PageFilesCleanup {
    QString folder;
    ~PageFilesCleanup() { removePageFiles(folder); }
};

} // namespace

QString KROPdfBookWriter::pageImagePath(const QString& folder, int index)
{
    return folder + QLatin1Char('/') + kPageFileStem + QStringLiteral("%1.jpg").arg(index, 2, 10, QLatin1Char('0'));
}

QString KROPdfBookWriter::textBitmapPrefix(const QString& folder, int index)
{
    return folder + QLatin1Char('/') + kPageFileStem + QStringLiteral("%1_").arg(index, 2, 10, QLatin1Char('0'));
}

int KROPdfBookWriter::pageWithoutPdfPageSize(const std::vector<std::shared_ptr<KROOutputPage>>& pages)
{
    for (size_t i = 0; i < pages.size(); ++i) {
        const gfx::Size size = pages[i] ? pages[i]->getPdfPageSize() : gfx::Size{};
        if (!(size.width > 0) || !(size.height > 0))
            return int(i);
    }
    return -1;
}

bool KROPdfBookWriter::write(const Options& options, const Callbacks& callbacks)
{
    const int n = int(options.pages.size());
    if (n == 0 || options.tempFolder.isEmpty() || options.outputPath.isEmpty())
        return false;
    if (pageWithoutPdfPageSize(options.pages) >= 0)
        return false;
    PageFilesCleanup cleanup{options.tempFolder};
    // Every page needs buffers of the same few sizes: later pages take back the earlier ones'.
    const gfx::ImageBufferPool keptBuffers;
    const auto checkpoint = [&] { return !callbacks.checkpoint || callbacks.checkpoint(); };
    const auto progress = [&](Step step, int index) {
        if (callbacks.progress)
            callbacks.progress(step, index);
    };
    const auto stopped = [&] { return callbacks.threadStateFlag && callbacks.threadStateFlag->load() == 2; };
    const size_t threads =
        size_t(std::max(1, options.threads > 0 ? options.threads : WorkerPool::usableCores()));

    // The book's profile, read before any page is drawn: pages of a grey or CMYK book are
    // converted into its space as they are drawn.
    const QString iccPath = options.iccPath.isEmpty() ? KROUtilsColor::bookColorSpacePath(nullptr) : options.iccPath;
    QFile iccFile(iccPath);
    if (iccPath.isEmpty() || !iccFile.open(QIODevice::ReadOnly))
        return false;
    const QByteArray icc = iccFile.readAll();
    iccFile.close();
    if (icc.isEmpty())
        return false;
    const int pageComponents = KROPdfPageColor::profileComponents(icc);
    const bool convertPages = pageComponents == 1 || pageComponents == 4;
    const gfx::ColorSpacePtr textSpace = convertPages ? gfx::ColorSpace::fromICCData(icc) : nullptr;
    if (convertPages && (!textSpace || textSpace->componentCount() != pageComponents))
        return false;

    qint64 textTotal = 0;
    for (const auto& page : options.pages)
        textTotal += std::max<qint64>(0, page->textObjectCount());
    progress(Step::Started, -1);
    if (!checkpoint())
        return false;

    // --- text bitmaps, then page images, on all cores ---
    // The workers take every page's texts first: their placements go into the content streams,
    // which precede the images. A page is drawn once no text is left to start and its own texts
    // are written, so the last texts overlap the first pages instead of holding every core at a
    // barrier; a page waits to be appended (in page order, on this thread) once the document is
    // begun.
    enum : char { kPending, kDone, kFailed };
    std::vector<PdfPageTexts> pageTexts(static_cast<size_t>(n));
    std::vector<char> state(size_t(n), kPending);
    std::vector<char> textsReady(size_t(n), 0); // a page is drawn only after its own texts
    std::mutex mutex;
    std::condition_variable changed;
    int textsStarted = 0, textsDone = 0;
    bool textsFailed = false;
    int dispatched = 0;
    int appended = 0;
    int finished = 0; // pages drawn (or failed), in any order
    bool abandon = false;
    // Pages drawn at once. Each holds its photos decoded and its own page bitmap (hundreds of MB
    // at 350 dpi) while it is drawn and encoded, so a window as wide as the cores let the peak
    // grow with the book up to the core count; a few pages at once keep it the same for a book
    // of any length, and each page's drawing spreads over the other cores. One page fewer than
    // the cores is as fast (on 3 cores 2 pages take the time 3 take, with a quarter less
    // memory): the pages' decoding and resampling fill the cores that one page's encoding
    // leaves. A drawn page holds only its file, so the next page starts when one is drawn, not
    // when it is appended; the files ahead of the document stay a few.
    const int window = threads <= 2 ? int(threads) : std::min(int(threads) - 1, kPagesDrawnAtOnce);
    // Only the first `window` workers draw pages: memory a thread frees stays with its own
    // allocator arena, so pages drawn on every thread in turn would keep a page's worth per core.
    std::atomic<int> workersStarted{0};
    std::vector<std::thread> pool = startPdfWorkers(std::min(threads, size_t(n)), [&] {
        const bool drawsPages = workersStarted.fetch_add(1) < window;
        for (;;) {
            int text = -1, index = -1;
            {
                std::unique_lock<std::mutex> lock(mutex);
                if (abandon || textsFailed)
                    return;
                if (textsStarted < n) {
                    text = textsStarted++;
                } else if (!drawsPages) {
                    return;
                } else {
                    changed.wait(lock, [&] {
                        return abandon || textsFailed || dispatched >= n ||
                               (dispatched - finished < window && dispatched < appended + kPagesAheadOfTheDocument &&
                                textsReady[size_t(dispatched)]);
                    });
                    if (abandon || textsFailed || dispatched >= n)
                        return;
                    index = dispatched++;
                }
            }
            if (text >= 0) {
                PdfPageTexts texts;
                if (!stopped())
                    texts = writePageTexts(*options.pages[size_t(text)], textBitmapPrefix(options.tempFolder, text),
                                           textSpace);
                std::lock_guard<std::mutex> lock(mutex);
                textsFailed = textsFailed || !texts.ok;
                pageTexts[size_t(text)] = std::move(texts);
                textsReady[size_t(text)] = 1;
                ++textsDone;
                changed.notify_all();
                continue;
            }
            KROOutputPage& page = *options.pages[size_t(index)];
            const QString imagePath = pageImagePath(options.tempFolder, index);
            const bool written = !stopped()
                                 && page.exportJpeg(imagePath, true, options.isCheck, callbacks.threadStateFlag, 0)
                                 && (!convertPages || KROPdfPageColor::convertToProfile(imagePath, icc));
            page.releaseWithoutMinimumInfo();
            std::lock_guard<std::mutex> lock(mutex);
            state[size_t(index)] = written ? kDone : kFailed;
            ++finished;
            changed.notify_all();
        }
    });
    // Whichever way write returns, the workers are stopped and joined before what they use goes.
    struct PdfWorkersJoin {
        std::vector<std::thread>& pool;
        std::mutex& mutex;
        std::condition_variable& changed;
        bool& abandon;
        ~PdfWorkersJoin()
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                abandon = true;
                changed.notify_all();
            }
            for (std::thread& thread : pool)
                thread.join();
        }
    } joinWorkers{pool, mutex, changed, abandon};
    if (pool.empty())
        return false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return textsFailed || textsDone == n; });
        if (textsFailed)
            return false;
    }
    if (stopped() || !checkpoint())
        return false;

    // --- the document's members ---
    CDirectPDF pdf;
    if (options.moment)
        pdf.SetMoment(options.moment);
    pdf.creator = options.creator.toStdString();
    pdf.title = std::string();
    pdf.pageCount = options.orderForm ? n + 1 : n;
    pdf.imagePageCount = n;
    pdf.infoPageWidth = 595;
    pdf.infoPageHeight = 842;
    pdf.flipY = true;
    pdf.orderForm = options.orderForm;
    std::vector<CTextInfo> textInfos;
    textInfos.reserve(size_t(textTotal));
    for (int i = 0; i < n; ++i) {
        KROOutputPage& page = *options.pages[size_t(i)];
        const double dpi = page.getDpi() > 0 ? page.getDpi() : 72;
        const double toPoints = 72 / dpi;
        pdf.imageX.push_back(page.getPdfPageOffset().x * toPoints);
        pdf.imageY.push_back(page.getPdfPageOffset().y * toPoints);
        pdf.imageWidth.push_back(page.getPageWidth() * toPoints);
        pdf.imageHeight.push_back(page.getPageHeight() * toPoints);
        pdf.pageWidth.push_back(page.getPdfPageSize().width * toPoints);
        pdf.pageHeight.push_back(page.getPdfPageSize().height * toPoints);
        pdf.gsCount.push_back(int(page.getPdfLineArray().size() + 2 * page.getPdfQuadArray().size()));
        pdf.pageLabels.push_back(expandedLabel(page.getPdfTitle(), options.paramResolver));
        const std::vector<PdfTextRecord>& texts = pageTexts[size_t(i)].texts;
        pdf.textCount.push_back(int(texts.size()));
        for (const PdfTextRecord& text : texts) {
            pdf.textX.push_back(text.x);
            pdf.textY.push_back(text.y);
            pdf.textWidth.push_back(text.width);
            pdf.textHeight.push_back(text.height);
            pdf.textRed.push_back(text.red);
            pdf.textGreen.push_back(text.green);
            pdf.textBlue.push_back(text.blue);
            if (textSpace)
                pdf.textBookColor.insert(pdf.textBookColor.end(), text.book, text.book + pageComponents);
            CTextInfo info;
            if (!info.SetInfo(QFile::encodeName(text.path).constData(), text.pixelWidth, text.pixelHeight))
                return false;
            textInfos.push_back(info);
        }
    }
    pdf.fontCount = int(options.fonts.size());
    for (const QVariant& entry : options.fonts) {
        const QVariantMap font = entry.toMap();
        const auto text = [&](const char* key) { return font.value(QLatin1String(key)).toString().toStdString(); };
        pdf.fontResourceName.push_back(text("id"));
        pdf.fontBaseName.push_back(text("name"));
        pdf.fontSubtype.push_back(text("subtype"));
        pdf.fontEncoding.push_back(text("encoding"));
        pdf.fontDescendant.push_back(text("descendantfonts"));
        pdf.fontDescriptor.push_back(text("fontdescriptor"));
    }
    pdf.iccData = reinterpret_cast<const uint8_t*>(icc.constData());
    pdf.iccSize = icc.size();
    pdf.iccComponents = std::max(1, CImageInfo::ProfileComponents(pdf.iccData, pdf.iccSize));

    if (!checkpoint() || !pdf.Begin())
        return false;
    std::vector<std::string> metadata;
    for (const QString& fragment : options.xmlFragments)
        metadata.push_back(fragment.toStdString());
    bool ok = pdf.SetXmlData(metadata);
    if (ok && options.orderForm) {
        std::vector<std::string> lines;
        for (const QVariant& item : options.items)
            lines.push_back(KROInfoPageText::itemBytes(item.toMap(), options.languageCodePage).toStdString());
        ok = pdf.SetTextData(lines);
    }
    ok = ok && pdf.SetPageContens();
    if (!ok) {
        pdf.End(false);
        return false;
    }

    // --- page images, appended in page order as they are drawn ---
    for (int i = 0; i < n && ok; ++i) {
        if (!checkpoint()) {
            ok = false;
            break;
        }
        progress(Step::PageStarting, i);
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return state[size_t(i)] != kPending; });
            if (state[size_t(i)] == kFailed) {
                ok = false;
                break;
            }
        }
        const QString path = pageImagePath(options.tempFolder, i);
        CImageInfo image;
        ok = image.GetInfoByJpeg(QFile::encodeName(path).constData()) && pdf.AppendJPEG(image);
        QFile::remove(path);
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++appended;
            changed.notify_all();
        }
        if (ok)
            progress(Step::PageDone, i);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        abandon = true;
        changed.notify_all();
    }
    for (size_t t = 0; ok && t < textInfos.size(); ++t) {
        ok = checkpoint() && pdf.AppendText(textInfos[t]);
        QFile::remove(QFile::decodeName(textInfos[t].path));
    }
    if (ok)
        progress(Step::ImagesAppended, -1);
    ok = ok && checkpoint() && pdf.SetFontInfo();

    // --- the lines and rectangles of each page ---
    for (int i = 0; i < n && ok; ++i) {
        KROOutputPage& page = *options.pages[size_t(i)];
        const double toPoints = 72 / (page.getDpi() > 0 ? page.getDpi() : 72);
        const QVariantList quads = page.getPdfQuadArray();
        const QVariantList lines = page.getPdfLineArray();
        ok = checkpoint() && pdf.SetImprintableObjectStart(int(quads.size()), int(lines.size()), i);
        for (qsizetype q = 0; ok && q < quads.size(); ++q) {
            const QVariantMap quad = quads.at(q).toMap();
            const gfx::Rect rect = gfx::rectFromString(quad.value(QStringLiteral("Rect")).toString());
            uint8_t stroke[3], fill[3];
            pdfHexColor(quad.value(QStringLiteral("SColor")).toString(), stroke);
            pdfHexColor(quad.value(QStringLiteral("FColor")).toString(), fill);
            const std::string dash = quad.value(QStringLiteral("Dash")).toString().toStdString();
            ok = pdf.SetQuadrangleContents(rect.origin.x * toPoints, rect.origin.y * toPoints,
                                           rect.size.width * toPoints, rect.size.height * toPoints,
                                           pdfHatchType(quad.value(QStringLiteral("Type")).toString()), dash.c_str(),
                                           stroke, pdfOpacity(quad, "SOpacity"), fill, pdfOpacity(quad, "FOpacity"), i);
        }
        for (qsizetype l = 0; ok && l < lines.size(); ++l) {
            const QVariantMap line = lines.at(l).toMap();
            const gfx::Point from = gfx::pointFromString(line.value(QStringLiteral("Position1")).toString());
            const gfx::Point to = gfx::pointFromString(line.value(QStringLiteral("Position2")).toString());
            uint8_t color[3];
            pdfHexColor(line.value(QStringLiteral("Color")).toString(), color);
            const std::string dash = line.value(QStringLiteral("Dash")).toString().toStdString();
            ok = pdf.SetLineContents(from.x * toPoints, from.y * toPoints, to.x * toPoints, to.y * toPoints,
                                     dash.c_str(), color, pdfOpacity(line, "Opacity"), i);
        }
        ok = ok && pdf.SetImprintableObjectEnd(int(quads.size()), int(lines.size()));
    }
    if (ok)
        progress(Step::FormsWritten, -1);
    if (!ok || !checkpoint()) {
        pdf.End(false);
        return false;
    }
    pdf.outputPath = QFile::encodeName(options.outputPath).toStdString();
    if (!pdf.End(true) || !pdf.CheckSum())
        return false;
    // A stop confirmed now still keeps the earlier file: the new one never reaches the path.
    if (!checkpoint())
        return false;
    return pdf.CreatePdfFromTemp();
}

} // namespace lumora
