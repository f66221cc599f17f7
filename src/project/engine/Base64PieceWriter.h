#pragma once

#include <QFile>
#include <QString>

#include <cstdint>
#include <string>

namespace lumora {

class CDocumentSink;

// Writes a file's Base64 text into a document as numbered piece elements, "<value_1>" first,
// reading the file in blocks, so neither the file nor its text is ever held whole. The number of
// pieces follows from the file's size, so it can be written before the pieces.
class Base64PieceWriter {
public:
    // The piece length for a limit in units of 1024 characters (10240 when the limit is 0).
    static uint64_t pieceCharacters(uint64_t limitUnits);
    // Pieces of a file of `bytes` bytes.
    static uint64_t pieceCount(uint64_t bytes, uint64_t pieceCharacters);

    // False when the file cannot be opened as a regular file.
    bool open(const QString& path);
    uint64_t size() const { return _size; }
    uint64_t pieceCount(uint64_t pieceCharacters) const { return pieceCount(_size, pieceCharacters); }
    // One line per piece, each preceded by `indent`. False on a short read or a failed write.
    // A counting sink counts the text without the file being read.
    bool writePieces(CDocumentSink& sink, uint64_t pieceCharacters, const std::string& indent);
    // The whole text without piece elements.
    bool writeText(CDocumentSink& sink);

private:
    QFile _file;
    uint64_t _size = 0;
};

} // namespace lumora
