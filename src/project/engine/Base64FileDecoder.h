#pragma once

#include <QString>
#include <QStringView>

#include <memory>
#include <string_view>

namespace lumora {

class AtomicFile;

// Decodes Base64 text that arrives in runs (the characters of a parser) straight into a file, so
// the text is never held whole. White space is skipped; any other character outside the alphabet,
// or data after the padding, fails the decoding. The file appears only when finish() succeeds.
class Base64FileDecoder {
public:
    Base64FileDecoder();
    ~Base64FileDecoder();
    Base64FileDecoder(const Base64FileDecoder&) = delete;
    Base64FileDecoder& operator=(const Base64FileDecoder&) = delete;

    // Starts a decoding into `path` (its folder must exist); any decoding under way is dropped.
    bool open(const QString& path);
    bool isOpen() const { return output_ != nullptr; }
    void feed(QStringView text);
    // Bytes of an ASCII-compatible encoding (a parser's UTF-8): any byte above 127 fails.
    void feed(std::string_view text);
    // Writes the rest and puts the file in place; false (no file) after any failure. An
    // incomplete last group is dropped.
    bool finish();
    // Drops the decoding under way.
    void cancel();
    // finish() puts the file in place without waiting for the disk; the caller syncs it
    // (AtomicFile::syncPath) before relying on it.
    void setDeferredSync(bool deferred) { deferredSync_ = deferred; }

    // The whole text into the file at once.
    static bool decodeText(QStringView text, const QString& path);

private:
    template <typename Char>
    void feedRun(const Char* chars, qsizetype count);
    bool flush();
    // One character of the text; false once the decoding failed.
    bool step(char16_t c);

    std::unique_ptr<AtomicFile> output_;
    bool failed_ = false;
    bool deferredSync_ = false;
    bool ended_ = false;   // padding seen
    unsigned quad_[4] = {0, 0, 0, 0};
    int quadFill_ = 0;
    QByteArray buffer_;
};

} // namespace lumora
