/*
 * Offers stateless helpers that split paths, compare and escape byte texts, pack colours into 24
 * bits and create, copy or delete files. Paths arrive as UTF-8 and are turned into QString before
 * Qt touches the file system, while the text helpers work directly on bytes. The file operations
 * report failure through their result, and an empty path counts as a failure before anything is
 * removed or written.
 */
#include "project/engine/Util.h"

#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtils.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace lumora {

namespace {

QString utilQString(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

char utilLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

int utilHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Removes what stands at the path (a link itself, not what it names); true when nothing is left.
bool utilRemoveEntry(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows links, so a link whose target is gone looks absent; the isSymLink() test
    // catches it, and the link is still removed.
    if (!info.exists() && !info.isSymLink())
        return true;
    // A real folder is refused, never emptied, while a link to a folder goes on to be removed as a
    // link.
    if (info.isDir() && !info.isSymLink())
        return false;
    return QFile::remove(path);
}

} // namespace

std::string Util::GetProjectName(std::string_view path)
{
    const size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Only the last dot counts, so "book" stays whole and ".kvd" gives an empty name.
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos)
        name = name.substr(0, dot);
    return std::string(name);
}

std::string Util::GetFolderPath(std::string_view path)
{
    // The slash itself is dropped, so "/book.kvd" gives an empty text rather than "/".
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(0, slash));
}

bool Util::CompareNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (utilLower(a[i]) != utilLower(b[i]))
            return false;
    return true;
}

bool Util::CompareNoCase(std::string_view a, const char* b) { return CompareNoCase(a, std::string_view(b ? b : "")); }

bool Util::CheckBackSlash(std::string_view path) { return path.size() >= 2 && path[path.size() - 2] == '/'; }

int64_t Util::WideCharToMultiChar(int /*codePage*/, std::string_view text, char* destination, int64_t length)
{
    // A negative length counts as 0. For "abc", length 3 fills the buffer without a NUL and length
    // 4 adds one; both return 4, so the result does not tell whether the text was terminated.
    const int64_t copied = std::min<int64_t>(int64_t(text.size()), std::max<int64_t>(length, 0));
    if (destination && copied > 0)
        std::memcpy(destination, text.data(), size_t(copied));
    if (destination && copied < length)
        destination[copied] = '\0';
    return copied + 1;
}

long Util::DoubleToLong(double /*value*/) { return 0; }

uint32_t Util::ConvColor2COLORREF(std::string_view text)
{
    if (text.size() != 6)
        return 0;
    uint32_t component[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c) {
        const int high = utilHexDigit(text[size_t(2 * c)]);
        const int low = utilHexDigit(text[size_t(2 * c + 1)]);
        // A character that is no digit counts 0, as the digit-by-digit reading does.
        component[c] = uint32_t(std::max(high, 0) * 16 + std::max(low, 0));
    }
    // Red ends in the lowest byte, the reverse of the text order: "FF8000" gives 255 + 128 * 256 +
    // 0 = 33023.
    return component[0] + component[1] * 256 + component[2] * 65536;
}

bool Util::CreateRootDirectory(std::string_view path) { return KROUtils::makeDirectoryFromFilePath(utilQString(path)); }

bool Util::CreateFile(std::string_view path)
{
    const QString target = utilQString(path);
    if (target.isEmpty() || !utilRemoveEntry(target))
        return false;
    QFile file(target);
    // NewOnly makes the open fail if something has appeared at the path since the removal, so a
    // foreign file is not truncated.
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

bool Util::CopyFile(std::string_view source, std::string_view destination, bool /*flag*/)
{
    const QString from = utilQString(source);
    const QString to = utilQString(destination);
    if (from.isEmpty() || to.isEmpty() || !QFileInfo(from).isFile())
        return false;
    // Canonical paths resolve links, so a copy onto itself, even through a link, succeeds without
    // touching the file. A destination that does not exist yet gives an empty path, which cannot
    // equal that of the existing source. This test must come before the link removal below, or a
    // link to the source would be replaced by a copy.
    if (QFileInfo(from).canonicalFilePath() == QFileInfo(to).canonicalFilePath())
        return true;
    // A link at the destination goes; the copy must not land in the file it names.
    if (QFileInfo(to).isSymLink() && !QFile::remove(to))
        return false;
    if (QFileInfo(to).isDir())
        return false;
    QFile input(from);
    if (!input.open(QIODevice::ReadOnly))
        return false;
    AtomicFile output(to);
    if (!output.open())
        return false;
    std::string block(65536, '\0');
    for (;;) {
        const qint64 got = input.read(block.data(), qint64(block.size()));
        // A negative count is a read error and zero is the end of the file; mixing them up would
        // commit a cut-off copy.
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (output.file().write(block.data(), got) != got)
            return false;
    }
    return output.commit();
}

bool Util::DeleteFile(std::string_view path)
{
    const QString target = utilQString(path);
    return !target.isEmpty() && QFile::remove(target);
}

int Util::DeleteDirectory(std::string_view path)
{
    const QString folder = utilQString(path);
    // The && binds tighter than the ?:, so an empty path gives -1 without calling
    // deleteDirectory().
    return !folder.isEmpty() && KROUtils::deleteDirectory(folder) ? 0 : -1;
}

std::string ToXMLEscaped(const QString& text)
{
    std::string bytes = text.toStdString();
    ToXMLString(bytes);
    return bytes;
}

// Going byte by byte is enough, because UTF-8 uses no ASCII bytes inside longer characters. Text
// that is already escaped is escaped again, "&amp;" becoming "&amp;amp;", so apply this once only.
void ToXMLString(std::string& text)
{
    // From the end, so the entities just inserted are never looked at again.
    for (size_t i = text.size(); i-- > 0;) {
        const char* entity = nullptr;
        switch (text[i]) {
        case '"': entity = "&quot;"; break;
        case '&': entity = "&amp;"; break;
        case '\'': entity = "&apos;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        default: break;
        }
        if (entity)
            text.replace(i, 1, entity);
    }
}

void Replace(std::string& text, std::string_view from, std::string_view to)
{
    // An empty pattern is found at any position, so the loop below would never end.
    if (from.empty())
        return;
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // Stepping over the inserted text lets a replacement contain the pattern: "a" to "aa"
        // turns "aba" into "aabaa" and stops.
        at += to.size();
    }
}

std::string GetUserDirectory(int kind)
{
    const QString root = KROUtils::appUserRootFolderPath();
    switch (kind) {
    case 1:
    case 2:
    case 4: return (root + QStringLiteral("/cache")).toStdString();
    case 3: return (root + QStringLiteral("/SloppyBorders")).toStdString();
    default: return {};
    }
}

bool PathIsDirectory(std::string_view path)
{
    return !path.empty() && QFileInfo(utilQString(path)).isDir();
}

uint32_t getColorRef(const ColorRGB& color)
{
    const uint64_t value = uint64_t(color.selectColorRed()) + uint64_t(color.selectColorGreen()) * 256 +
                           uint64_t(color.selectColorBlue()) * 65536;
    // Components are added, not clamped: a red of 256 gives the same value as a green of 1, and
    // the mask drops only what blue carries past bit 23.
    return uint32_t(value & 0xFFFFFF);
}

} // namespace lumora
