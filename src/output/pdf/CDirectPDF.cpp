/*
 * Writes a PDF front to back into a private temporary file and then brings it to the output path.
 * Begin checks the members, fixes the object numbers in advance and writes the header up to the
 * colour profile; the later calls must add their objects in exactly that order, from the metadata
 * to the forms. Put counts the bytes for the cross-reference table and, for an order, feeds the
 * digest. A failed write or a number out of turn clears ok_, after which nothing more is written.
 * End, CheckSum and CreatePdfFromTemp finish the document in that order.
 */
#include "output/pdf/CDirectPDF.h"

#include "output/pdf/CBackgroundDigest.h"
#include "output/pdf/CBackgroundSync.h"
#include "output/pdf/CImageInfo.h"
#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <openssl/evp.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace lumora {

namespace {

constexpr const char* kPdfProducer = "LumoraEditor PDF Library";
// The first line takes 9 bytes and "%CHECKSUM=" another 10, so the 32 placeholder characters start
// at byte 19. A change to the header in Begin must be matched here.
constexpr int64_t kChecksumOffset = 19;
constexpr size_t kCopyBlock = size_t(512) << 10;

const char* pdfColorSpaceName(int components)
{
    return components == 1 ? "Gray" : components == 4 ? "CMYK" : "RGB";
}

} // namespace

CDirectPDF::CDirectPDF() = default;

CDirectPDF::~CDirectPDF() { DiscardTemporary(); }

// --- members and numbering ---

bool CDirectPDF::MembersAgree() const
{
    const size_t n = size_t(imagePageCount);
    // An order has one page more than there are image pages, the info page in front. The per-page
    // arrays cover the image pages only.
    if (imagePageCount < 0 || fontCount < 0 || pageCount != imagePageCount + (orderForm ? 1 : 0))
        return false;
    if (pageLabels.size() != n || gsCount.size() != n || textCount.size() != n || imageX.size() != n ||
        imageY.size() != n || imageWidth.size() != n || imageHeight.size() != n || pageWidth.size() != n ||
        pageHeight.size() != n)
        return false;
    const size_t f = size_t(fontCount);
    if (fontBaseName.size() != f || fontResourceName.size() != f || fontSubtype.size() != f ||
        fontEncoding.size() != f || fontDescendant.size() != f || fontDescriptor.size() != f)
        return false;
    // The text arrays run on across the pages: counts of 2, 0 and 3 need 5 entries in each. The
    // sum is 64 bits wide so that large counts cannot wrap before the limit is checked.
    int64_t texts = 0;
    for (size_t i = 0; i < n; ++i) {
        if (gsCount[i] < 0 || textCount[i] < 0)
            return false;
        texts += textCount[i];
    }
    const size_t t = size_t(texts);
    return texts < (int64_t(1) << 30) && textX.size() == t && textY.size() == t && textWidth.size() == t &&
           textHeight.size() == t && textRed.size() == t && textGreen.size() == t && textBlue.size() == t;
}

// Numbers run: catalogue 1, information 2, fonts, page tree, pages, profile, metadata, contents,
// images, texts, font pairs, forms. With one composite font and an order of two image pages
// holding one text each, the page tree is 4, the pages 5 to 7, the profile 8, the metadata 9, the
// contents 10 to 12, the images 13 and 14, the texts 15 and 16, the font pair 17 and 18, and the
// forms start at 19.
void CDirectPDF::ComputeObjectNumbers()
{
    const long f = fontCount, p = pageCount, n = imagePageCount;
    totalTexts_ = 0;
    for (const int count : textCount)
        totalTexts_ += count;
    compositeFonts_ = 0;
    for (int i = 0; i < fontCount; ++i)
        if (!fontDescendant[size_t(i)].empty() && !fontDescriptor[size_t(i)].empty())
            ++compositeFonts_;
    pagesObject_ = f + 3;
    firstPageObject_ = f + 4;
    iccObject_ = f + p + 4;
    metadataObject_ = f + p + 5;
    firstContent_ = f + p + 6;
    firstImage_ = f + 2 * p + 6;
    firstText_ = firstImage_ + n;
    firstFontPair_ = firstText_ + totalTexts_;
    firstForm_ = firstFontPair_ + 2L * compositeFonts_;
    long last = firstForm_ - 1;
    // An image page takes one number for its form and one more for each unit of its gsCount.
    for (const int g : gsCount)
        last += g + 1;
    lastObject_ = last;
}

long CDirectPDF::FormNumber(int pageIndex) const
{
    // With counts of 2 and 0, the forms of the first three pages lie 0, 3 and 4 after firstForm_.
    long number = firstForm_;
    for (int j = 0; j < pageIndex; ++j)
        number += gsCount[size_t(j)] + 1;
    return number;
}

// --- the temporary file ---

bool CDirectPDF::CreateTemporaryFile(const _SYSTEMTIME& now)
{
    char folder[kMaxPathBuffer];
    const DWORD length = GetTempPath(DWORD(sizeof folder), folder);
    if (length == 0 || length >= sizeof folder || !PathAddBackslash(folder, sizeof folder))
        return false;
    const std::string base = FormatC("%stemporaryFCfile%02d%02d%02d%02d%02d%02d", folder, now.wYear % 100, now.wMonth,
                                     now.wDay, now.wHour, now.wMinute, now.wSecond);
    // Two documents of the same second (the print and the confirmation PDF) get their own names.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = attempt == 0 ? base : FormatC("%s-%d", base.c_str(), attempt);
        if (candidate.size() >= kMaxPathBuffer)
            return false;
        const HANDLE fd = CreatePrivateFile(candidate.c_str());
        if (fd != INVALID_HANDLE_VALUE) {
            fd_ = fd;
            tempPath_ = candidate;
            return true;
        }
        // Only a name already taken is worth another try, with endings -1 to -99; another error,
        // such as a folder that cannot be written, would meet the next name as well.
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void CDirectPDF::DiscardTemporary()
{
    // The flushing thread lets go of the descriptor before it is closed.
    if (sync_)
        sync_->Stop();
    if (fd_ != INVALID_HANDLE_VALUE) {
        KROMac_CloseHandle(fd_);
        fd_ = INVALID_HANDLE_VALUE;
    }
    // Empty once the file has been moved to its destination, so the finished document is not
    // deleted here.
    if (!tempPath_.empty()) {
        const DWORD attributes = GetFileAttributes(tempPath_.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            SetFileAttributes(tempPath_.c_str(), FILE_ATTRIBUTE_NORMAL);
        KROMac_DeleteFile(tempPath_.c_str());
        tempPath_.clear();
    }
    if (digest_)
        digest_->Cancel();
    ok_ = false;
}

// --- writing ---

bool CDirectPDF::WriteOut(const char* bytes, size_t length)
{
    if (!ok_ || fd_ == INVALID_HANDLE_VALUE)
        return false;
    while (length > 0) {
        const DWORD piece = DWORD(std::min<size_t>(length, size_t(1) << 30));
        DWORD written = 0;
        if (!WriteFile(fd_, bytes, piece, &written) || written != piece) {
            ok_ = false;
            return false;
        }
        // bytes_ is also the current file offset, from which BeginObject and End take the
        // positions for the table.
        bytes_ += piece;
        bytes += piece;
        length -= piece;
    }
    if (sync_)
        sync_->Grown(bytes_);
    return true;
}

void CDirectPDF::Put(const char* bytes, size_t length)
{
    // Only an order PDF carries its real checksum; its digest follows the bytes as they are
    // written, on a thread of its own, so the finished file need not be read back.
    if (!WriteOut(bytes, length) || !orderForm)
        return;
    if (!digest_ || !digest_->Running())
        ok_ = false; // switched to order-form mode after Begin: no digest covers the start
    else
        digest_->Add(bytes, length);
}

bool CDirectPDF::BeginObject(long expectedNumber)
{
    if (!ok_)
        return false;
    // An object out of the order Begin numbered would point every reference elsewhere.
    if (nextObject_ != expectedNumber || expectedNumber > lastObject_) {
        ok_ = false;
        return false;
    }
    // Taken before the "obj" line is written, because the table must point at the object's number.
    // Entry 0 belongs to object 1.
    offsets_.push_back(bytes_);
    Put(FormatC("%ld 0 obj\r", nextObject_));
    ++nextObject_;
    return ok_;
}

void CDirectPDF::EndObject() { Put("\rendobj\r", 8); }

// "stream" ends with CR LF: a lone CR there is not an end of line to PDF readers, which may then
// take the CR for the first data byte.
bool CDirectPDF::WriteStream(long expectedNumber, const std::string& dictionary, const std::string& data)
{
    // The dictionary must already carry a /Length equal to the size of the data; it is neither
    // added nor compared here.
    if (!BeginObject(expectedNumber))
        return false;
    Put(dictionary);
    Put("\rstream\r\n", 9);
    Put(data);
    Put("\rendstream", 10);
    EndObject();
    return ok_;
}

bool CDirectPDF::Begin()
{
    // fd_ is open while a document is under way and ended_ is set by End, so a second Begin is
    // refused in both cases.
    if (fd_ != INVALID_HANDLE_VALUE || ended_ || !MembersAgree())
        return false;
    // The profile is numbered among the objects, so a document without one cannot be written.
    if (!iccData || iccSize <= 0)
        return false;
    // The count read from the profile wins; iccComponents is used only when that gives 0, and must
    // then be 1, 3 or 4.
    profileComponents_ = CImageInfo::ProfileComponents(iccData, iccSize);
    if (profileComponents_ == 0) {
        if (iccComponents != 1 && iccComponents != 3 && iccComponents != 4)
            return false;
        profileComponents_ = iccComponents;
    }
    // Colours in the book's space only make sense for a grey or CMYK profile, one per mask.
    if (!textBookColor.empty() &&
        ((profileComponents_ != 1 && profileComponents_ != 4) ||
         textBookColor.size() != textX.size() * size_t(profileComponents_)))
        return false;

    if (!momentSet_)
        moment_ = std::time(nullptr);
    _SYSTEMTIME now;
    GetLocalTimeAt(moment_, &now);
    _TIME_ZONE_INFORMATION zone;
    GetTimeZoneInformationAt(moment_, &zone);
    if (!CreateTemporaryFile(now))
        return false;

    ok_ = true;
    bytes_ = 0;
    // Without the thread the file is only synced at the end.
    if (!sync_)
        sync_ = std::make_unique<CBackgroundSync>();
    sync_->Start(fd_);
    gsCounter_ = 0;
    nextObject_ = 1;
    offsets_.clear();
    // The digest must run before the first Put: it has to cover the file from byte 0, and Put
    // fails an order without one.
    if (orderForm) {
        if (!digest_)
            digest_ = std::make_unique<CBackgroundDigest>();
        if (!digest_->Start(EVP_md5())) {
            DiscardTemporary();
            return false;
        }
    }
    ComputeObjectNumbers();

    Put("%PDF-1.4\n%CHECKSUM=XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX\n%Zudidodi\n");
    // BeginObject accepts these only in the order of their numbers. The next object due after them
    // is the metadata, so SetXmlData has to be the first call after Begin.
    WriteCatalog();
    WriteInfo(now, zone.Bias);
    WriteFonts();
    WritePages();
    WritePageObjects();
    WriteIccProfile();
    return ok_;
}

void CDirectPDF::WriteCatalog()
{
    if (!BeginObject(1))
        return;
    Put(FormatC("<<\r/Type /Catalog\r/Pages %ld 0 R\r/PageLayout /SinglePage\r/OpenAction << /S /GoTo /D [ %ld 0 R "
                "/Fit ] >>\r",
                pagesObject_, firstPageObject_));
    WritePageLabels();
    Put("]\r>>\r");
    Put(FormatC("/Metadata %ld 0 R\r>>", metadataObject_));
    EndObject();
}

void CDirectPDF::WritePageLabels()
{
    Put(orderForm ? FormatC("/PageLabels << /Nums [\r%d << /P (info) >>\r", 0) : std::string("/PageLabels << /Nums [\r"));
    // Pages without a label of their own are numbered by spread. In an order of six pages they
    // read info, case, "  -01", "02-03", "04-05" and "06-  ". A page with its own label does not
    // advance the count.
    int spread = 1;
    const int last = pageCount - 1;
    for (int i = orderForm ? 1 : 0; i < pageCount; ++i) {
        const std::string& label = pageLabels[size_t(orderForm ? i - 1 : i)];
        if (!label.empty()) {
            // Put whole: a UTF-16 string holds zero bytes, which would end a "%s".
            Put(FormatC("%d << /P (", i));
            Put(PlainOrTextString(label));
            Put(") >>\r");
        } else if (i == 1) {
            Put(FormatC("%d << /P (case) >>\r", i));
        } else if (i == 2) {
            Put(FormatC("%d << /P (  -%02d) >>\r", i, spread));
            spread += 1;
        } else if (i == last) {
            Put(FormatC("%d << /P (%02d-  ) >>\r", i, spread));
            spread += 1;
        } else {
            Put(FormatC("%d << /P (%02d-%02d) >>\r", i, spread, spread + 1));
            spread += 2;
        }
    }
}

void CDirectPDF::WriteInfo(const _SYSTEMTIME& now, long offsetMinutes)
{
    if (!BeginObject(2))
        return;
    const std::string date = FormatC("D:%04d%02d%02d%02d%02d%02d%+03ld'%02ld'", now.wYear, now.wMonth, now.wDay,
                                     now.wHour, now.wMinute, now.wSecond, offsetMinutes / 60,
                                     std::labs(offsetMinutes) % 60);
    Put("<<\r/Title (");
    // TextString makes the title and subject UTF-16 whatever they hold, while the creator stays
    // plain when it is ASCII. An empty title leaves empty parentheses, an empty subject no entry.
    Put(TextString(title));
    Put(")\r");
    if (!subject.empty()) {
        Put("/Subject (");
        Put(TextString(subject));
        Put(")\r");
    }
    Put("/Creator (");
    Put(PlainOrTextString(creator));
    Put(FormatC(")\r/Producer (%s)\r/ModDate (%s)\r/CreationDate (%s)\r>>", kPdfProducer, date.c_str(), date.c_str()));
    EndObject();
}

void CDirectPDF::WriteFonts()
{
    // The numbers promised here are filled by SetFontInfo, which must skip the same fonts: those
    // lacking either template. A pair is the descendant followed by its descriptor, hence the step
    // of 2.
    long pair = firstFontPair_;
    for (int i = 0; i < fontCount; ++i) {
        const size_t k = size_t(i);
        if (!BeginObject(3 + i))
            return;
        const bool composite = !fontDescendant[k].empty() && !fontDescriptor[k].empty();
        if (composite) {
            Put(FormatC("<<\r/Type /Font\r/Subtype /%s\r/BaseFont /%s\r/Encoding /%s\r/DescendantFonts [ %ld 0 R ]\r>>",
                        fontSubtype[k].c_str(), fontBaseName[k].c_str(), fontEncoding[k].c_str(), pair));
            pair += 2;
        } else {
            Put(FormatC("<<\r/Type /Font\r/Subtype /%s\r/BaseFont /%s\r/Encoding /%s\r>>", fontSubtype[k].c_str(),
                        fontBaseName[k].c_str(), fontEncoding[k].c_str()));
        }
        EndObject();
    }
}

void CDirectPDF::WritePages()
{
    if (!BeginObject(pagesObject_))
        return;
    std::string body = "<<\r/Type /Pages\r/MediaBox [ 0 0 100.00 100.00 ]\r/Kids [";
    for (int i = 0; i < pageCount; ++i)
        body += FormatC(" %ld 0 R", firstPageObject_ + i);
    // Pages inherit these resources from the tree, as the page objects carry none of their own.
    body += FormatC(" ]\r/Count %d\r/Resources << /ProcSet [ /PDF /Text /ImageB /ImageC ]\r", pageCount);
    // The Default entry makes plain device colours of that family be read through the embedded
    // profile.
    body += FormatC("/ColorSpace << /Default%s [ /ICCBased %ld 0 R ] >>\r", pdfColorSpaceName(profileComponents_),
                    iccObject_);
    body += "/Font << ";
    for (int i = 0; i < fontCount; ++i)
        body += FormatC("/%s %d 0 R ", fontResourceName[size_t(i)].c_str(), 3 + i);
    body += ">>\r";
    Put(body);
    body.clear();
    Put("/XObject <<");
    if (imagePageCount > 0) {
        for (int k = 1; k <= imagePageCount; ++k)
            Put(FormatC(" /Im%d %ld 0 R", k, firstImage_ + k - 1));
        // Texts are numbered through the whole document, not anew on each page, just as the text
        // arrays run.
        for (int k = 1; k <= totalTexts_; ++k)
            Put(FormatC(" /Text%d %ld 0 R", k, firstText_ + k - 1));
        long form = firstForm_;
        for (int j = 1; j <= imagePageCount; ++j) {
            Put(FormatC(" /Imprintable%d %ld 0 R", j, form));
            form += gsCount[size_t(j - 1)] + 1;
        }
    }
    Put(" >>\r>>\r>>");
    EndObject();
}

void CDirectPDF::WritePageObjects()
{
    long number = firstPageObject_;
    if (orderForm) {
        if (!BeginObject(number++))
            return;
        Put(FormatC("<<\r/Type /Page\r/Parent %ld 0 R\r/Contents %ld 0 R\r/MediaBox [ 0.00 0.00 %.2f %.2f ]\r>>",
                    pagesObject_, firstContent_, infoPageWidth, infoPageHeight));
        EndObject();
    }
    // In an order the first content stream belongs to the info page, so image page i uses the one
    // after its own index.
    for (int i = 0; i < imagePageCount; ++i) {
        if (!BeginObject(number++))
            return;
        Put(FormatC("<<\r/Type /Page\r/Parent %ld 0 R\r/Contents %ld 0 R\r/MediaBox [ %.2f %.2f %.2f %.2f ]\r>>",
                    pagesObject_, firstContent_ + i + (orderForm ? 1 : 0), 0.0, 0.0, pageWidth[size_t(i)],
                    pageHeight[size_t(i)]));
        EndObject();
    }
}

void CDirectPDF::WriteIccProfile()
{
    // The alternate must be a space of the profile's own component count, or readers refuse
    // the colour space (a grey or CMYK profile with a DeviceRGB alternate).
    const char* alternate = DeviceSpaceName(profileComponents_);
    if (!BeginObject(iccObject_))
        return;
    Put(FormatC("<< /N %d /Length %lld /Alternate %s >>", profileComponents_, static_cast<long long>(iccSize), alternate));
    Put("\rstream\r\n", 9);
    Put(reinterpret_cast<const char*>(iccData), size_t(iccSize));
    Put("\rendstream", 10);
    EndObject();
}

bool CDirectPDF::SetXmlData(const std::vector<std::string>& strings)
{
    // The parts are joined because /Length, which precedes the data, needs their total size. An
    // empty list gives a stream of length 0.
    std::string data;
    for (const std::string& s : strings)
        data += s;
    return WriteStream(metadataObject_,
                       FormatC("<< /Length %lld /Type /Metadata /Subtype /XML /SubType /XML >>", static_cast<long long>(data.size())),
                       data);
}

bool CDirectPDF::SetTextData(const std::vector<std::string>& strings)
{
    // Only an order has an info page; without one, firstContent_ belongs to an image page, and
    // writing here would take its number.
    if (!orderForm)
        return ok_;
    int64_t length = 0;
    for (const std::string& s : strings)
        length += int64_t(s.size());
    if (!BeginObject(firstContent_))
        return false;
    Put(FormatC("<< /Length %lld >>\r", static_cast<long long>(length)));
    Put("stream\r\n");
    for (const std::string& s : strings)
        Put(s);
    Put("endstream");
    EndObject();
    return ok_;
}

bool CDirectPDF::SetFontInfo()
{
    long number = firstFontPair_;
    for (int i = 0; i < fontCount; ++i) {
        const size_t k = size_t(i);
        if (fontDescendant[k].empty() || fontDescriptor[k].empty())
            continue;
        std::string descendant, descriptor;
        // The descendant comes first and its "%d" receives the number of the descriptor right
        // after it: for a pair starting at 17, the reference is to 18. The descriptor may hold no
        // "%d".
        if (!SubstituteFontTemplate(fontDescendant[k], true, number + 1, &descendant) ||
            !SubstituteFontTemplate(fontDescriptor[k], false, 0, &descriptor)) {
            ok_ = false;
            return false;
        }
        if (!BeginObject(number++))
            return false;
        Put("<<\r");
        Put(descendant);
        Put("\r>>");
        EndObject();
        if (!BeginObject(number++))
            return false;
        Put("<<\r");
        Put(descriptor);
        Put("\r>>");
        EndObject();
    }
    return ok_;
}

bool CDirectPDF::End(bool complete)
{
    // Every numbered object must be there, or the table would point at nothing.
    if (!complete || !ok_ || ended_ || formOpen_ || nextObject_ != lastObject_ + 1) {
        DiscardTemporary();
        return false;
    }
    const int64_t table = bytes_;
    const long count = nextObject_ - 1;
    // Object 0 heads the list of free entries and is no real object, so the table has count + 1
    // entries, as /Size must say.
    Put(FormatC("xref\r0 %ld\r0000000000 65535 f \r", count + 1));
    std::string entries;
    // An entry is exactly 20 bytes (10 digits, 5 digits, the letter, the spaces and the line end),
    // because readers find an entry by multiplying.
    entries.reserve(size_t(count) * 20);
    for (const int64_t offset : offsets_)
        entries += FormatC("%010lld 00000 n \r", static_cast<long long>(offset));
    Put(entries);
    Put(FormatC("trailer\r<<\r/Size %ld\r/Root 1 0 R\r/Info %d 0 R\r>>\r", count + 1, 2));
    Put(FormatC("startxref\r%lld\r%%%%EOF\r", static_cast<long long>(table)));
    // Put returns nothing, so a failure in any of the last writes shows here.
    if (!ok_) {
        DiscardTemporary();
        return false;
    }
    // The tail goes to the disk while the digest catches up.
    if (sync_)
        sync_->Complete(bytes_);
    ended_ = true;
    return true;
}

bool CDirectPDF::CheckSum()
{
    if (!ended_ || !ok_ || fd_ == INVALID_HANDLE_VALUE)
        return false;
    // Every byte of the file went through the digest as it was written, with the 32 "X" still
    // in place.
    unsigned char digest[EVP_MAX_MD_SIZE] = {};
    unsigned int digestLength = 0;
    // Finish waits for the thread to digest the rest. MD5 gives 16 bytes, whose 32 hexadecimal
    // digits exactly fill the placeholder.
    if (orderForm && (!digest_ || !digest_->Finish(digest, &digestLength) || digestLength != 16)) {
        ok_ = false;
        return false;
    }
    char text[33];
    // A document that is not an order gets 32 zeros instead of a digest.
    for (int i = 0; i < 16; ++i) {
        if (orderForm)
            sprintf_s(text + 2 * i, 3, "%02x", digest[i]);
        else
            std::memcpy(text + 2 * i, "00", 2);
    }
    // One write into the second line; the file's end and position stay as they are.
    size_t done = 0;
    // pwrite may write fewer bytes than asked, so the loop goes on from where it stopped, in the
    // text and in the file alike.
    while (done < 32) {
        const ssize_t n = ::pwrite(fd_, text + done, 32 - done, off_t(kChecksumOffset + int64_t(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok_ = false;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool CDirectPDF::CreatePdfFromTemp()
{
    bool done = false;
    if (ended_ && ok_ && fd_ != INVALID_HANDLE_VALUE && !outputPath.empty()) {
        // A link at the destination is written through to the file it names.
        QString target = QFile::decodeName(QByteArray::fromStdString(outputPath));
        const QFileInfo info(target);
        // A link whose file is missing is not followed; the path stays as given.
        if (info.isSymLink() && info.exists())
            target = info.canonicalFilePath();
        const QByteArray targetBytes = QFile::encodeName(target);
        // On the same file system the finished file is moved into place whole; across file
        // systems it is copied beside the destination first and renamed over it. A flush that
        // failed while the file grew makes the file unfit to move, as a failed sync does.
        const bool flushed = !sync_ || sync_->Stop();
        // This flush also covers the checksum, which was written after Complete had asked for the
        // tail. The copy is the way out when a flush or the move fails.
        if (flushed && FlushFileBuffers(fd_) &&
            MoveFileEx(tempPath_.c_str(), targetBytes.constData(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            tempPath_.clear();
            done = true;
        } else {
            done = CopyTemporaryTo(target);
        }
    }
    // Closes the file and, unless it was moved, deletes it. It also clears ok_, so a second call
    // returns false.
    DiscardTemporary();
    return done;
}

bool CDirectPDF::CopyTemporaryTo(const QString& target)
{
    LONG high = 0;
    AtomicFile file(target);
    // Writing left the position at the end, and the copy must start at the first byte.
    if (SetFilePointer(fd_, 0, &high, FILE_BEGIN) != 0 || !file.open())
        return false;
    if (!copyBuffer_)
        copyBuffer_.reset(new uint8_t[kCopyBlock]);
    uint8_t* buffer = copyBuffer_.get();
    int64_t total = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(fd_, buffer, DWORD(kCopyBlock), &got)) {
            file.cancel();
            return false;
        }
        if (got == 0)
            break;
        if (file.file().write(reinterpret_cast<const char*>(buffer), qint64(got)) != qint64(got)) {
            file.cancel();
            return false;
        }
        total += got;
    }
    // Reading stops at the first empty read, so a copy whose length differs from what was written
    // is cancelled, not committed.
    if (total != bytes_) {
        file.cancel();
        return false;
    }
    return file.commit();
}

// --- strings ---

std::string CDirectPDF::TextString(const std::string& utf8)
{
    constexpr int kMaxUnits = 1023;
    if (utf8.empty() || utf8.size() > (size_t(1) << 30))
        return {};
    const int needed = MultiByteToWideChar(0, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    if (needed <= 0)
        return {};
    std::vector<char16_t> wide(static_cast<size_t>(needed));
    if (MultiByteToWideChar(0, 0, utf8.data(), int(utf8.size()), wide.data(), needed) != needed)
        return {};
    size_t units = std::min<size_t>(wide.size(), kMaxUnits);
    // If units 1023 and 1024 form a pair, the cut would fall between them, and only 1022 are kept.
    if (units < wide.size() && wide[units - 1] >= 0xD800 && wide[units - 1] <= 0xDBFF)
        --units; // never half a surrogate pair
    std::string out = "\xFE\xFF";
    // Escaping works on bytes, not characters: U+0128 is 01 28 in UTF-16, and 28 is "(", which
    // unescaped would upset the end of the string. A bare CR would be read as a line feed.
    auto putByte = [&out](unsigned char b) {
        switch (b) {
        case 0x08: out += "\\b"; break;
        case 0x09: out += "\\t"; break;
        case 0x0A: out += "\\n"; break;
        case 0x0C: out += "\\f"; break;
        case 0x0D: out += "\\r"; break;
        case '(': out += "\\("; break;
        case ')': out += "\\)"; break;
        case '\\': out += "\\\\"; break;
        default: out += char(b); break;
        }
    };
    for (size_t i = 0; i < units; ++i) {
        putByte(static_cast<unsigned char>(wide[i] >> 8));
        putByte(static_cast<unsigned char>(wide[i] & 0xFF));
    }
    return out;
}

std::string CDirectPDF::LiteralString(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

std::string CDirectPDF::PlainOrTextString(const std::string& text)
{
    // One byte outside ASCII turns the whole text into UTF-16, since a PDF string has one encoding
    // throughout.
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return TextString(text);
    return LiteralString(text);
}

const char* CDirectPDF::DeviceSpaceName(int components)
{
    return components == 1 ? "/DeviceGray" : components == 4 ? "/DeviceCMYK" : "/DeviceRGB";
}

// Fills the template by hand, so its text never serves as a format string. "%%" gives "%", and
// with allowNumber one "%d" gives the number: "%d 0 R" with 18 becomes "18 0 R". A template
// without "%d" is accepted too; a second "%d", another letter or a lone "%" at the end fails and
// empties the result.
bool CDirectPDF::SubstituteFontTemplate(const std::string& text, bool allowNumber, long number, std::string* out)
{
    if (!out)
        return false;
    out->clear();
    bool numberUsed = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            *out += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            *out += '%';
            ++i;
        } else if (allowNumber && !numberUsed && i + 1 < text.size() && text[i + 1] == 'd') {
            *out += FormatC("%ld", number);
            numberUsed = true;
            ++i;
        } else {
            out->clear();
            return false;
        }
    }
    return true;
}

} // namespace lumora
