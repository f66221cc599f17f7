/*
 * Builds a form upload as a list of pieces, each either bytes in memory or an open file, and
 * serves any byte range of the whole as if it were one buffer. build() opens the files and encodes
 * the texts, then picks the boundary and calls layOut(), which gives every piece its start offset
 * and the body its total size. read() finds the piece at an offset and copies onwards from there.
 * The body owns the file descriptors until it is destroyed.
 */
#include "order/road/LOROrderMultipartBody.h"

#include "order/road/LOROrderAPI.h"
#include "output/driver/KROInfoPageText.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace lumora {

// A piece is either text bytes or a whole file; the boundary lines around them are text pieces
// made again whenever the boundary changes.
struct LOROrderMultipartBody::Piece {
    enum class Kind { Text, File, BoundaryLine, ClosingLine };
    Kind kind = Kind::Text;
    QByteArray bytes;
    // Open for a File piece and owned by the body; -1 for the other kinds, which the destructor
    // skips.
    int fd = -1;
    qint64 fileSize = 0;
    // Offset of the piece's first byte in the whole body, valid only after layOut().
    qint64 start = 0;

    qint64 size() const { return kind == Kind::File ? fileSize : qint64(bytes.size()); }
};

namespace {

// Shift_JIS text with each character it cannot hold written as "?": a book's name may hold any
// character, and the upload still goes.
std::optional<QByteArray> encoded(const QString& text, LOROrderMultipartBody::Encoding encoding)
{
    if (encoding == LOROrderMultipartBody::Encoding::Utf8)
        return text.toUtf8();
    // The whole text is tried first; only when that fails is it encoded one character at a time.
    if (std::optional<QByteArray> whole = KROInfoPageText::encode(text, KROInfoPageText::kShiftJisCodePage))
        return whole;
    QByteArray out;
    // Going by code points, not UTF-16 units, makes a character outside the basic plane one "?"
    // instead of two.
    for (const uint codePoint : text.toUcs4()) {
        const std::optional<QByteArray> one =
            KROInfoPageText::encode(QString::fromUcs4(reinterpret_cast<const char32_t*>(&codePoint), 1),
                                    KROInfoPageText::kShiftJisCodePage);
        out += one ? *one : QByteArray("?");
    }
    return out;
}

// Reads at an explicit offset and leaves the descriptor's own position alone, so a range can be
// read again or out of order.
bool readFully(int fd, qint64 offset, char* buffer, qint64 count)
{
    while (count > 0) {
        const ssize_t got = ::pread(fd, buffer, size_t(count), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // End of file before count bytes counts as a failure too, since the caller has already
        // reckoned with them.
        if (got <= 0)
            return false;
        buffer += got;
        offset += got;
        count -= got;
    }
    return true;
}

} // namespace

LOROrderMultipartBody::LOROrderMultipartBody() = default;
// Moving empties the source's vector, so its destructor has no descriptors left to close.
LOROrderMultipartBody::LOROrderMultipartBody(LOROrderMultipartBody&&) noexcept = default;
LOROrderMultipartBody& LOROrderMultipartBody::operator=(LOROrderMultipartBody&&) noexcept = default;

LOROrderMultipartBody::~LOROrderMultipartBody()
{
    for (const Piece& piece : pieces_)
        if (piece.fd >= 0)
            ::close(piece.fd);
}

std::optional<LOROrderMultipartBody> LOROrderMultipartBody::build(const QList<LOROrderParam>& params,
                                                                  Encoding encoding, QString* error)
{
    LOROrderMultipartBody body;
    auto text = [&](const QString& value) -> bool {
        const std::optional<QByteArray> bytes = encoded(value, encoding);
        if (!bytes)
            return false;
        Piece piece;
        piece.bytes = *bytes;
        body.pieces_.push_back(std::move(piece));
        return true;
    };
    const QString quote = QStringLiteral("\"");
    for (const LOROrderParam& param : params) {
        Piece line;
        line.kind = Piece::Kind::BoundaryLine;
        body.pieces_.push_back(std::move(line));
        if (param.name.startsWith(QLatin1String("PDFFILE"))) {
            const QByteArray local = QFile::encodeName(param.value);
            const int fd = ::open(local.constData(), O_RDONLY | O_CLOEXEC);
            struct stat info = {};
            // The check is made on the open descriptor, so it describes the very file that will be
            // read. Folders, pipes and devices are refused because they have no fixed size to lay
            // out.
            if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
                if (fd >= 0)
                    ::close(fd);
                if (error)
                    *error = QStringLiteral("cannot read the file of %1").arg(param.name);
                return std::nullopt;
            }
            // Until the File piece is in the list, the descriptor belongs to this function and has
            // to be closed by hand on failure.
            if (!text(QStringLiteral("Content-Disposition: form-data; name=") + quote + param.name + quote
                      + QStringLiteral("; filename=") + quote + QFileInfo(param.value).fileName() + quote
                      + QStringLiteral("\r\nContent-Type:application/pdf\r\n\r\n"))) {
                ::close(fd);
                if (error)
                    *error = QStringLiteral("the file name of %1 cannot be encoded").arg(param.name);
                return std::nullopt;
            }
            Piece file;
            file.kind = Piece::Kind::File;
            file.fd = fd;
            file.fileSize = qint64(info.st_size);
            body.pieces_.push_back(std::move(file));
            // The line break after the file's bytes belongs to the delimiter that follows, not to
            // the file.
            text(QStringLiteral("\r\n"));
        } else if (!text(QStringLiteral("Content-Disposition: form-data; name=") + quote + param.name + quote
                         + QStringLiteral("\r\n\r\n") + param.value + QStringLiteral("\r\n"))) {
            if (error)
                *error = QStringLiteral("the value of %1 cannot be encoded").arg(param.name);
            return std::nullopt;
        }
    }
    Piece closing;
    closing.kind = Piece::Kind::ClosingLine;
    body.pieces_.push_back(std::move(closing));

    QByteArray boundary = kBoundaryPrefix;
    for (int i = 0; i < 2; ++i)
        boundary += QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
    body.boundary_ = boundary;
    body.layOut();
    return body;
}

// Needs boundary_ to be set: the boundary lines are filled in first because their length shifts
// all later starts.
void LOROrderMultipartBody::layOut()
{
    qint64 at = 0;
    for (Piece& piece : pieces_) {
        if (piece.kind == Piece::Kind::BoundaryLine)
            piece.bytes = "--" + boundary_ + "\r\n";
        else if (piece.kind == Piece::Kind::ClosingLine)
            piece.bytes = "--" + boundary_ + "--";
        piece.start = at;
        at += piece.size();
    }
    size_ = at;
}

qint64 LOROrderMultipartBody::read(qint64 offset, char* buffer, qint64 max) const
{
    qint64 done = 0;
    // Finds the first piece starting after the offset, then steps back one. With starts 0, 46 and
    // 150, offset 100 finds 150, steps back to 46 and begins 54 bytes into that piece.
    auto it = std::upper_bound(pieces_.begin(), pieces_.end(), offset,
                               [](qint64 value, const Piece& piece) { return value < piece.start; });
    if (it != pieces_.begin())
        --it;
    for (; it != pieces_.end() && done < max; ++it) {
        const qint64 within = offset + done - it->start;
        // Skips empty files, and makes an offset at or beyond the end return 0 bytes.
        if (within < 0 || within >= it->size())
            continue;
        const qint64 count = std::min(max - done, it->size() - within);
        if (it->kind == Piece::Kind::File) {
            struct stat info = {};
            // The size is compared on every read because size_ and the later starts were computed
            // from it; a file that grew or shrank would no longer fit them.
            if (::fstat(it->fd, &info) != 0 || qint64(info.st_size) != it->fileSize
                || !readFully(it->fd, within, buffer + done, count))
                return -1;
        } else {
            std::memcpy(buffer + done, it->bytes.constData() + within, size_t(count));
        }
        done += count;
    }
    return done;
}

QByteArray LOROrderMultipartBody::readAll() const
{
    // A failed or short read gives an empty array, never a partly filled one.
    QByteArray all(size_, Qt::Uninitialized);
    if (read(0, all.data(), size_) != size_)
        return {};
    return all;
}

} // namespace lumora
