#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace lumora {

struct LOROrderParam;

// The multipart form body of an order-server upload, read piece by piece while it is sent:
// the PDF files are never held in memory. Each "PDFFILE..." field is a file part named by the
// file's last path component, every other field a text part; the texts are in the body's one
// encoding (Shift_JIS or UTF-8). The boundary is "xxxxx2011-" and 128 random bits in hex, made
// anew for every body: no content made before it can hold it by more than a 2^-128 chance, so
// the files are never read ahead to look for it.
class LOROrderMultipartBody {
public:
    enum class Encoding { ShiftJis, Utf8 };

    ~LOROrderMultipartBody();
    LOROrderMultipartBody(LOROrderMultipartBody&&) noexcept;
    LOROrderMultipartBody& operator=(LOROrderMultipartBody&&) noexcept;

    // Nothing when a file cannot be opened and read or a text cannot be encoded; `error` then
    // says which (without any value).
    static std::optional<LOROrderMultipartBody> build(const QList<LOROrderParam>& params, Encoding encoding,
                                                      QString* error = nullptr);

    static constexpr const char* kBoundaryPrefix = "xxxxx2011-";

    QByteArray boundary() const { return boundary_; }
    QByteArray contentType() const { return "multipart/form-data; boundary=" + boundary_; }
    qint64 size() const { return size_; }
    // Up to `max` bytes from `offset` into `buffer`: the count, -1 when a file cannot be read
    // or has changed its size since the body was built.
    qint64 read(qint64 offset, char* buffer, qint64 max) const;
    // The whole body; for small bodies only.
    QByteArray readAll() const;

private:
    struct Piece;
    LOROrderMultipartBody();
    void layOut();

    std::vector<Piece> pieces_;
    QByteArray boundary_;
    qint64 size_ = 0;
};

} // namespace lumora
