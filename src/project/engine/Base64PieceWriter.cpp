#include "project/engine/Base64PieceWriter.h"

#include "foundation/codec/Base64.h"
#include "foundation/codec/Format.h"
#include "project/engine/CDocumentSink.h"

#include <QByteArray>
#include <QFileInfo>

#include <algorithm>

namespace lumora {

namespace {

// The block's Base64 text, through the codec's block coder, into a text kept between blocks.
std::string_view pieceWriterText(const QByteArray& block, std::string& text)
{
    text.resize(size_t(block.size() + 2) / 3 * 4);
    EncodeBase64Block(reinterpret_cast<const uint8_t*>(block.constData()), size_t(block.size()), text.data());
    return text;
}

// Bytes read and coded a block at a time: whole groups of three, so blocks join without padding.
constexpr qint64 kPieceWriterBlockBytes = 3 * 16384;

// The next `want` bytes of the file coded into the sink, or only counted when the sink measures.
bool pieceWriterBlock(QFile& file, CDocumentSink& sink, qint64 want, QByteArray& block, std::string& text)
{
    if (sink.isCounting())
        return sink.count((want + 2) / 3 * 4);
    block.resize(want);
    return file.read(block.data(), want) == want && sink.write(pieceWriterText(block, text));
}

} // namespace

uint64_t Base64PieceWriter::pieceCharacters(uint64_t limitUnits)
{
    return (limitUnits == 0 ? 10240 : limitUnits) * 1024;
}

uint64_t Base64PieceWriter::pieceCount(uint64_t bytes, uint64_t pieceCharacters)
{
    if (bytes == 0 || pieceCharacters < 4)
        return 0;
    const uint64_t characters = (bytes + 2) / 3 * 4;
    return (characters + pieceCharacters - 1) / pieceCharacters;
}

bool Base64PieceWriter::open(const QString& path)
{
    _file.close();
    _size = 0;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    _file.setFileName(path);
    if (!_file.open(QIODevice::ReadOnly))
        return false;
    _size = uint64_t(std::max<qint64>(_file.size(), 0));
    return true;
}

bool Base64PieceWriter::writePieces(CDocumentSink& sink, uint64_t pieceCharacters, const std::string& indent)
{
    if (!_file.isOpen() || pieceCharacters < 4)
        return false;
    // A piece holds whole groups of three bytes, so pieces can be encoded one by one.
    const uint64_t pieceBytes = pieceCharacters / 4 * 3;
    QByteArray block;
    std::string text;
    uint64_t remaining = _size;
    for (uint64_t piece = 1; remaining > 0; ++piece) {
        if (!sink.write(indent) || !sink.write(Format("<value_%llu>", static_cast<unsigned long long>(piece))))
            return false;
        uint64_t inPiece = std::min(pieceBytes, remaining);
        while (inPiece > 0) {
            const qint64 want = qint64(std::min(uint64_t(kPieceWriterBlockBytes), inPiece));
            if (!pieceWriterBlock(_file, sink, want, block, text))
                return false;
            inPiece -= uint64_t(want);
            remaining -= uint64_t(want);
        }
        if (!sink.write(Format("</value_%llu>\n", static_cast<unsigned long long>(piece))))
            return false;
    }
    return true;
}

bool Base64PieceWriter::writeText(CDocumentSink& sink)
{
    if (!_file.isOpen())
        return false;
    QByteArray block;
    std::string text;
    for (uint64_t remaining = _size; remaining > 0;) {
        const qint64 want = qint64(std::min(uint64_t(kPieceWriterBlockBytes), remaining));
        if (!pieceWriterBlock(_file, sink, want, block, text))
            return false;
        remaining -= uint64_t(want);
    }
    return true;
}

} // namespace lumora
