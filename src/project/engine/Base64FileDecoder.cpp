#include "project/engine/Base64FileDecoder.h"

#include "foundation/codec/Base64.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <type_traits>

namespace lumora {

namespace {

// Decoded bytes go to the file in writes of a megabyte: fewer, larger writes cost the kernel
// less per page of the picture cache than blocks of 64 KB.
constexpr qsizetype kDecoderFlushBytes = 1 << 20;
// Digits are decoded 64 KB of bytes at a time.
constexpr qsizetype kDecoderBlockGroups = (1 << 16) / 3;

// The value of a Base64 digit; -1 for anything else, padding included.
int decoderValue(char16_t c)
{
    if (c > 0x7f || c == '=')
        return -1;
    return FindIndexInB64(char(c));
}

bool decoderIsSpace(char16_t c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

} // namespace

Base64FileDecoder::Base64FileDecoder() = default;
Base64FileDecoder::~Base64FileDecoder() = default;

bool Base64FileDecoder::open(const QString& path)
{
    cancel();
    auto output = std::make_unique<AtomicFile>(path);
    if (!output->open())
        return false;
    output_ = std::move(output);
    failed_ = false;
    ended_ = false;
    quadFill_ = 0;
    buffer_.clear();
    return true;
}

void Base64FileDecoder::feed(QStringView text)
{
    feedRun(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
}

void Base64FileDecoder::feed(std::string_view text) { feedRun(text.data(), qsizetype(text.size())); }

template <typename Char>
void Base64FileDecoder::feedRun(const Char* chars, qsizetype count)
{
    if (!output_ || failed_)
        return;
    for (qsizetype i = 0; i < count;) {
        // Runs of whole groups of digits, the bulk of a picture's text, are decoded a block at a
        // time; white space, padding and anything else go through the steps below one by one.
        if (quadFill_ == 0 && !ended_ && count - i >= 4) {
            const size_t groups = size_t(std::min<qsizetype>((count - i) / 4, kDecoderBlockGroups));
            const qsizetype at = buffer_.size();
            buffer_.resize(at + qsizetype(groups) * 3);
            const size_t decoded =
                DecodeBase64Groups(chars + i, groups, reinterpret_cast<uint8_t*>(buffer_.data() + at));
            buffer_.resize(at + qsizetype(decoded) * 3);
            i += qsizetype(decoded) * 4;
            if (buffer_.size() >= kDecoderFlushBytes && !flush())
                return;
            if (decoded == groups)
                continue;
        }
        if (i < count && !step(char16_t(std::make_unsigned_t<Char>(chars[i++]))))
            return;
    }
}

bool Base64FileDecoder::step(char16_t c)
{
    if (decoderIsSpace(c))
        return true;
    if (c == '=') {
        // Padding ends the data: one or two bytes of the group are whole.
        if (quadFill_ == 2)
            buffer_.append(char((quad_[0] << 2) | (quad_[1] >> 4)));
        else if (quadFill_ == 3) {
            buffer_.append(char((quad_[0] << 2) | (quad_[1] >> 4)));
            buffer_.append(char(((quad_[1] & 0xF) << 4) | (quad_[2] >> 2)));
        }
        quadFill_ = 0;
        ended_ = true;
        return true;
    }
    const int v = decoderValue(c);
    if (v < 0 || ended_) {
        failed_ = true;
        return false;
    }
    quad_[quadFill_++] = unsigned(v);
    if (quadFill_ == 4) {
        buffer_.append(char((quad_[0] << 2) | (quad_[1] >> 4)));
        buffer_.append(char(((quad_[1] & 0xF) << 4) | (quad_[2] >> 2)));
        buffer_.append(char(((quad_[2] & 0x3) << 6) | quad_[3]));
        quadFill_ = 0;
        if (buffer_.size() >= kDecoderFlushBytes && !flush())
            return false;
    }
    return true;
}

bool Base64FileDecoder::flush()
{
    if (buffer_.isEmpty())
        return true;
    if (output_->file().write(buffer_) != buffer_.size()) {
        failed_ = true;
        return false;
    }
    // The block is kept for the next bytes.
    buffer_.resize(0);
    return true;
}

bool Base64FileDecoder::finish()
{
    if (!output_)
        return false;
    const bool ok = !failed_ && flush() && (deferredSync_ ? output_->commitUnsynced() : output_->commit());
    output_.reset();
    buffer_.clear();
    return ok;
}

void Base64FileDecoder::cancel()
{
    if (output_)
        output_->cancel();
    output_.reset();
    buffer_.clear();
    quadFill_ = 0;
}

bool Base64FileDecoder::decodeText(QStringView text, const QString& path)
{
    Base64FileDecoder decoder;
    if (!decoder.open(path))
        return false;
    decoder.feed(text);
    return decoder.finish();
}

} // namespace lumora
