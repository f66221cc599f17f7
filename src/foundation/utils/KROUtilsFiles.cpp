/*
 * Sorts files into type names, reads id and version from XML files, and offers small helpers for
 * hashing, fonts, text escaping, alerts and catalogue codes. A type comes either from the file
 * name's suffix or from the first bytes of the content, and both kinds of answer are tested by
 * walking the same parent table. XML versions are gathered by a recursive folder walk that reads
 * only the root start tag of a file and uses a checksum callback when two files share an id. State
 * kept between calls is the two type tables, the code tables, the OS version read once, a lock
 * around fontconfig and a locked list of waiting alert messages.
 */
#include "foundation/utils/KROUtilsFiles.h"

#include "foundation/codec/KROSha256.h"

#include "foundation/AppServices.h"
#include "foundation/extensions/FileManagerExtensions.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "foundation/extensions/StringExtensions.h"
#include "platform/StandardFolders.h"
#include "platform/Strings.h"
#include "platform/Workspace.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QMessageBox>
#include <QUuid>

#include <fontconfig/fontconfig.h>
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <utility>

namespace lumora {

namespace {

// These names are compared as plain strings. kItem is the root: it has no entry as a key in
// parents(), which is what ends a walk up the chain.
const QString kItem = QStringLiteral("public.item");
const QString kData = QStringLiteral("public.data");
const QString kFolder = QStringLiteral("public.folder");
const QString kImage = QStringLiteral("public.image");
const QString kText = QStringLiteral("public.text");
const QString kJpeg = QStringLiteral("public.jpeg");
const QString kPng = QStringLiteral("public.png");
const QString kBmp = QStringLiteral("com.microsoft.bmp");
const QString kTiff = QStringLiteral("public.tiff");
const QString kGif = QStringLiteral("com.compuserve.gif");
const QString kHeic = QStringLiteral("public.heic");
const QString kHeif = QStringLiteral("public.heif");
const QString kPsd = QStringLiteral("com.adobe.photoshop-image");
const QString kPdf = QStringLiteral("com.adobe.pdf");

// Each type's direct parent; conformance walks up this chain.
const QHash<QString, QString>& parents()
{
    // A type without an entry here conforms only to itself, so a new type needs a row as well as
    // its suffix in extensions(). Project, page and template files hang directly under kData and
    // so never count as images or text.
    static const QHash<QString, QString> table = {
        {kData, kItem},
        {kFolder, kItem},
        {kImage, kData},
        {kText, kData},
        {QStringLiteral("public.plain-text"), kText},
        {QStringLiteral("public.xml"), kText},
        {kJpeg, kImage},
        {kPng, kImage},
        {kBmp, kImage},
        {kTiff, kImage},
        {kGif, kImage},
        {kHeic, kImage},
        {kHeif, kImage},
        {kPsd, kImage},
        {kPdf, kData},
        {KROUtilsFiles::kProjectType, kData},
        {KROUtilsFiles::kPageType, kData},
        {KROUtilsFiles::kTemplateProjectType, kData},
    };
    return table;
}

// Suffix to type. The keys are lower case and QHash lookup is exact, so a caller must lower the
// suffix first, as getUti does.
const QHash<QString, QString>& extensions()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("jpg"), kJpeg},  {QStringLiteral("jpeg"), kJpeg}, {QStringLiteral("jpe"), kJpeg},
        {QStringLiteral("png"), kPng},   {QStringLiteral("bmp"), kBmp},   {QStringLiteral("tif"), kTiff},
        {QStringLiteral("tiff"), kTiff}, {QStringLiteral("gif"), kGif},   {QStringLiteral("heic"), kHeic},
        {QStringLiteral("heif"), kHeif}, {QStringLiteral("hif"), kHeif},  {QStringLiteral("psd"), kPsd},
        {QStringLiteral("pdf"), kPdf},   {QStringLiteral("txt"), QStringLiteral("public.plain-text")},
        {QStringLiteral("xml"), QStringLiteral("public.xml")},
        {QStringLiteral("kvd"), KROUtilsFiles::kProjectType},
        {QStringLiteral("kvp"), KROUtilsFiles::kPageType},
        {QStringLiteral("lortemplate"), KROUtilsFiles::kTemplateProjectType},
    };
    return table;
}

// Up to `size` leading bytes. A shorter file gives fewer, and one that cannot be opened gives
// none, so callers must check lengths before indexing.
QByteArray head(const QString& path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(size) : QByteArray();
}

// ISO base media brands of HEIF files: HEVC-coded ones are "public.heic".
QString heifKind(const QByteArray& bytes)
{
    // Indexing up to byte 11 below relies on this length check: four bytes of box size, the
    // letters ftyp, then the major brand.
    if (bytes.size() < 12 || bytes.mid(4, 4) != "ftyp")
        return {};
    // The box size is big-endian. The casts to quint8 keep bytes of 0x80 and above from being
    // sign-extended when shifted.
    const quint32 boxSize = (quint8(bytes[0]) << 24) | (quint8(bytes[1]) << 16) | (quint8(bytes[2]) << 8)
                            | quint8(bytes[3]);
    // Brands are read only inside the box and inside the bytes at hand. With a size of 24 the loop
    // looks at offsets 8, 16 and 20; a size below 16 leaves only the major brand at 8.
    const qsizetype end = std::min<qsizetype>(bytes.size(), boxSize >= 16 ? qsizetype(boxSize) : 12);
    static const QList<QByteArray> hevc = {"heic", "heix", "hevc", "hevx", "heim", "heis", "hevm", "hevs"};
    static const QList<QByteArray> generic = {"mif1", "msf1"};
    bool isHeif = false;
    // An HEVC brand decides at once, while a generic one is only remembered, because a file may
    // list mif1 first and heic later and must then still come out as kHeic.
    for (qsizetype at = 8; at + 4 <= end; at += 4) {
        if (at == 12)
            continue; // minor version
        const QByteArray brand = bytes.mid(at, 4);
        if (hevc.contains(brand))
            return kHeic;
        isHeif = isHeif || generic.contains(brand);
    }
    return isHeif ? kHeif : QString();
}

// The VERSION_ID value of the os-release file, read once per process under call_once, so that
// concurrent first callers wait for the same result. It stays null when no file opens or the key
// is absent.
QString cachedOsVersion()
{
    static std::once_flag once;
    static QString version;
    std::call_once(once, [] {
        // The first file that opens is the only one used, even if it lacks the key; the second is
        // a fallback for a missing or unreadable first.
        for (const char* candidate : {"/etc/os-release", "/usr/lib/os-release"}) {
            QFile file(QString::fromLatin1(candidate));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QList<QByteArray> lines = file.read(64 * 1024).split('\n');
            for (const QByteArray& line : lines) {
                if (line.startsWith("VERSION_ID=")) {
                    // The prefix is 11 characters long. Quotes are removed only as a matching
                    // pair, so "24.04" in double quotes becomes 24.04 and an unquoted value stays
                    // as it is.
                    QByteArray value = line.mid(11).trimmed();
                    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                        value = value.mid(1, value.size() - 2);
                    version = QString::fromUtf8(value);
                    return;
                }
            }
            return;
        }
    });
    return version;
}

// Adds one entry per id to `result`, which is shared by the whole recursion, so duplicates are
// found across subfolders too.
void collectVersions(const QString& folder, const KROUtilsFiles::ChecksumVerifier& verifies, QVariantMap& result,
                     int depth)
{
    // Bounds the recursion: the starting folder is depth 0, and folders nested more than 64 levels
    // below it are ignored without an error.
    if (depth > 64)
        return;
    const QDir dir(folder);
    // Sorting by name fixes the visiting order, and with it which of two files with the same id is
    // met first.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // Links are skipped for files and folders alike, so a link back to a parent folder cannot
        // make the walk loop.
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            collectVersions(entry.filePath(), verifies, result, depth + 1);
            continue;
        }
        if (entry.suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) != 0)
            continue;
        QString id, version;
        if (!KROUtilsFiles::getXmlFileVersion(entry.filePath(), &id, &version))
            continue;
        const QVariantMap item{{QStringLiteral("file_version"), version},
                               {QStringLiteral("file_path"), entry.filePath()}};
        // On a duplicate id the entry already held stays only if its file passes the verifier;
        // otherwise the newcomer replaces it without being checked itself. With a.xml and b.xml
        // sharing an id, b.xml wins unless a.xml verifies. Without a verifier the last file
        // visited wins. Files with unique ids are not verified at all.
        const auto present = result.constFind(id);
        if (present != result.constEnd()) {
            const QString presentPath = present->toMap().value(QStringLiteral("file_path")).toString();
            if (verifies && verifies(presentPath))
                continue;
        }
        result.insert(id, item);
    }
}

// Bounded reader of the prologue and root start tag.
class RootTagReader {
public:
    // Keeps a reference, not a copy, so the bytes must outlive the reader.
    explicit RootTagReader(const QByteArray& bytes) : s_(bytes) {}

    // Returns true only if both attributes were found and the tag was followed to its closing
    // character. The outputs may already be written when it returns false, so callers should pass
    // scratch variables, as GetVersionAndId does.
    bool read(QByteArray* id, QByteArray* version)
    {
        // Steps over a UTF-8 byte order mark, which would otherwise fail the test for an opening
        // angle bracket.
        if (s_.startsWith("\xEF\xBB\xBF"))
            i_ = 3;
        // Skips declarations, processing instructions, comments and a doctype until the root tag.
        // Comments must be tested before the general exclamation mark case, since they begin with
        // the same two characters. Plain text before the root ends the read.
        for (;;) {
            skipSpace();
            if (!at("<"))
                return false;
            if (at("<?")) {
                if (!skipPast("?>"))
                    return false;
            } else if (at("<!--")) {
                if (!skipPast("-->"))
                    return false;
            } else if (at("<!")) {
                if (!skipDoctype())
                    return false;
            } else {
                break;
            }
        }
        ++i_;
        if (!readName().size())
            return false;
        bool haveId = false, haveVersion = false;
        for (;;) {
            // XML requires white space between attributes, so the result is remembered and checked
            // once it is clear that the tag has not ended.
            const bool spaced = skipSpace();
            // Running out of bytes inside the tag is a failure, so a root tag cut off by the
            // caller's read limit yields nothing, not a partial answer.
            if (i_ >= s_.size())
                return false;
            if (s_[i_] == '>' || s_[i_] == '/')
                break;
            if (!spaced)
                return false;
            const QByteArray name = readName();
            skipSpace();
            if (name.isEmpty() || i_ >= s_.size() || s_[i_] != '=')
                return false;
            ++i_;
            skipSpace();
            QByteArray value;
            if (!readQuoted(&value))
                return false;
            // The first occurrence of each attribute counts. Flags are used instead of testing for
            // an empty value, so an attribute that is present but empty is accepted. Names match
            // exactly, including case.
            if (name == "id" && !haveId) {
                *id = value;
                haveId = true;
            } else if (name == "version" && !haveVersion) {
                *version = value;
                haveVersion = true;
            }
        }
        return haveId && haveVersion;
    }

private:
    bool at(const char* text) const { return s_.mid(i_).startsWith(text); }
    bool skipSpace()
    {
        const qsizetype start = i_;
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n'))
            ++i_;
        return i_ > start;
    }
    // Moves past the next occurrence of `end`; when there is none the position is left unchanged.
    bool skipPast(const char* end)
    {
        const qsizetype found = s_.indexOf(end, i_);
        if (found < 0)
            return false;
        i_ = found + qstrlen(end);
        return true;
    }
    bool skipDoctype()
    {
        // The internal subset in square brackets holds declarations with their own closing angle
        // brackets, so such a bracket ends the doctype only at depth zero.
        int bracket = 0;
        for (; i_ < s_.size(); ++i_) {
            const char c = s_[i_];
            if (c == '[')
                ++bracket;
            else if (c == ']')
                --bracket;
            else if (c == '>' && bracket <= 0) {
                ++i_;
                return true;
            }
        }
        return false;
    }
    // Reads up to a delimiter or the end of the bytes. It may return an empty name, which read()
    // treats as malformed input.
    QByteArray readName()
    {
        const qsizetype start = i_;
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '=' || c == '>' || c == '/' || c == '<'
                || c == '"' || c == '\'')
                break;
            ++i_;
        }
        return s_.mid(start, i_ - start);
    }
    // Takes a value in single or double quotes, closed by the same character. Values over 2047
    // bytes or with an opening angle bracket are refused. The text is returned raw: entities are
    // not decoded.
    bool readQuoted(QByteArray* value)
    {
        if (i_ >= s_.size() || (s_[i_] != '"' && s_[i_] != '\''))
            return false;
        const char quote = s_[i_++];
        const qsizetype end = s_.indexOf(quote, i_);
        if (end < 0 || end - i_ > 2047)
            return false;
        *value = s_.mid(i_, end - i_);
        if (value->contains('<'))
            return false;
        i_ = end + 1;
        return true;
    }

    const QByteArray& s_;
    qsizetype i_ = 0;
};

// Works on whole code points, so a surrogate pair is looked up as one character. Empty text counts
// as covered.
bool charsetCovers(FcCharSet* charset, const QString& text)
{
    for (const char32_t c : text.toUcs4()) {
        if (!FcCharSetHasChar(charset, c))
            return false;
    }
    return true;
}

// The first full name of the font, or its first family name when it has none. The strings belong
// to the pattern and are copied here, so the result stays valid after the font set is destroyed.
QString fontFullName(FcPattern* font)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(font, FC_FULLNAME, 0, &value) == FcResultMatch && value)
        return QString::fromUtf8(reinterpret_cast<const char*>(value));
    if (FcPatternGetString(font, FC_FAMILY, 0, &value) == FcResultMatch && value)
        return QString::fromUtf8(reinterpret_cast<const char*>(value));
    return {};
}

// The text as bytes in `encoding`, where an empty name means UTF-8. Nothing is returned when the
// encoding is unknown or the conversion fails, so no partial text gets out.
std::optional<QByteArray> convertTo(const QString& text, const QByteArray& encoding)
{
    const QByteArray utf8 = text.toUtf8();
    if (encoding.isEmpty() || encoding.compare("UTF-8", Qt::CaseInsensitive) == 0
        || encoding.compare("UTF8", Qt::CaseInsensitive) == 0)
        return utf8;
    iconv_t cd = iconv_open(encoding.constData(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // Room for four output bytes per UTF-8 byte plus 16 spare. If that is still too little, iconv
    // reports an error and the whole conversion fails.
    QByteArray out(utf8.size() * 4 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(utf8.constData());
    size_t inLeft = size_t(utf8.size());
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    // A call with null input writes the closing shift sequence of stateful encodings such as
    // ISO-2022-JP. It must come before iconv_close and into the same buffer.
    const size_t flush = r == size_t(-1) ? r : iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    iconv_close(cd);
    if (r == size_t(-1) || flush == size_t(-1) || inLeft != 0)
        return std::nullopt;
    // outLeft counts the unused bytes. One kana of 3 UTF-8 bytes gets a 28-byte buffer; as 2 bytes
    // of Shift_JIS it leaves 26, so the array shrinks to 2.
    out.resize(out.size() - qsizetype(outLeft));
    return out;
}

} // namespace

// Judges by suffix alone, without opening the file. A missing file gives an empty string, a folder
// kFolder, and an existing file with an unknown suffix kData.
QString KROUtilsFiles::getUti(const QString& path)
{
    const QString resolved = FileManagerExtensions::resolveAliasPath(path);
    const QFileInfo info(resolved);
    if (path.isEmpty() || !info.exists())
        return {};
    if (info.isDir())
        return kFolder;
    return extensions().value(info.suffix().toLower(), kData);
}

// Judges by leading bytes, so a PNG renamed to .jpg is still kPng. An unreadable file or an
// unknown signature gives an empty string, which isMatchUtiAType never matches.
QString KROUtilsFiles::getUtiForImage(const QString& path)
{
    const QByteArray b = head(FileManagerExtensions::resolveAliasPath(path), 64);
    if (b.startsWith("\xFF\xD8\xFF"))
        return kJpeg;
    if (b.startsWith("\x89PNG\r\n\x1A\n"))
        return kPng;
    if (b.startsWith("GIF87a") || b.startsWith("GIF89a"))
        return kGif;
    // The explicit length of 4 is needed because these signatures contain a zero byte, where a
    // plain C string would end.
    if (b.startsWith(QByteArray("II*\0", 4)) || b.startsWith(QByteArray("MM\0*", 4)))
        return kTiff;
    // Two letters alone could easily begin a text file, so a minimum size is asked for as well.
    if (b.startsWith("BM") && b.size() >= 26)
        return kBmp;
    if (b.startsWith("8BPS"))
        return kPsd;
    return heifKind(b);
}

// True when `aType` is `type` itself or one of its ancestors: kJpeg matches kImage, kData and
// kItem, but kImage does not match kJpeg.
bool KROUtilsFiles::isMatchUtiAType(const QString& type, const QString& aType)
{
    if (type.isEmpty() || aType.isEmpty())
        return false;
    QString t = type;
    // value() returns an empty string past the root, which ends the walk. The limit of 16 steps
    // would stop it if the table ever held a cycle.
    for (int guard = 0; guard < 16 && !t.isEmpty(); ++guard) {
        if (t == aType)
            return true;
        t = parents().value(t);
    }
    return false;
}

bool KROUtilsFiles::isMatchUtiTypes(const QString& type, const QStringList& types)
{
    for (const QString& t : types) {
        if (isMatchUtiAType(type, t))
            return true;
    }
    return false;
}

bool KROUtilsFiles::isKRO2ProjectFileWithUti(const QString& path) { return isMatchUtiAType(getUti(path), kProjectType); }
bool KROUtilsFiles::isKRO2PageFileWithUti(const QString& path) { return isMatchUtiAType(getUti(path), kPageType); }
bool KROUtilsFiles::isKRO2TemplateProjectFileWithUti(const QString& path)
{
    return isMatchUtiAType(getUti(path), kTemplateProjectType);
}
bool KROUtilsFiles::isPdfFileWithUti(const QString& path) { return isMatchUtiAType(getUti(path), kPdf); }

// Accepts JPEG, PNG and BMP by suffix, and HEIC through its own branch. Other types under kImage,
// such as TIFF, GIF or a .heif suffix, are refused although they conform to kImage.
bool KROUtilsFiles::isImageFileWithUti(const QString& path)
{
    const QString type = getUti(path);
    if (QFileInfo(path).suffix().compare(QLatin1String("heic"), Qt::CaseInsensitive) == 0)
        return isMatchUtiAType(type, kImage);
    return isMatchUtiTypes(type, {kJpeg, kPng, kBmp});
}

// This and the next four checks read the file's signature, unlike the suffix checks above, so the
// two groups can disagree about a misnamed file.
bool KROUtilsFiles::isJpegFileWithUti(const QString& path) { return isMatchUtiAType(getUtiForImage(path), kJpeg); }
bool KROUtilsFiles::isHeicFileWithUti(const QString& path)
{
    return isMatchUtiTypes(getUtiForImage(path), {kHeic, kHeif});
}
bool KROUtilsFiles::isPngFileWithUti(const QString& path) { return isMatchUtiAType(getUtiForImage(path), kPng); }
bool KROUtilsFiles::isTiffFileWithUti(const QString& path) { return isMatchUtiAType(getUtiForImage(path), kTiff); }
bool KROUtilsFiles::isBmpFileWithUti(const QString& path) { return isMatchUtiAType(getUtiForImage(path), kBmp); }

QString KROUtilsFiles::getOSVersionFromSystemFile() { return cachedOsVersion(); }

QString KROUtilsFiles::getSystemVersionString()
{
    const QString version = getOSVersionFromSystemFile();
    // Exactly one ".0" is added unless there are already three parts: 24.04 becomes 24.04.0, while
    // 41 becomes 41.0.
    return version.split(QLatin1Char('.')).size() == 3 ? version : version + QStringLiteral(".0");
}

bool KROUtilsFiles::isOSVersionOrderedAscending(const QString& version)
{
    // Equal versions count as ascending too, because only a descending result is excluded.
    return StringExtensions::compareVersion(version, getOSVersionFromSystemFile()) != OrderedDescending;
}

QVariantMap KROUtilsFiles::getAllXmFileVersions(const ChecksumVerifier& checksumVerifies)
{
    return getXmlFileVersionForDirectory(KROUtilsPaths::xmlRootFolderPath(), checksumVerifies);
}

QVariantMap KROUtilsFiles::getXmlFileVersionForDirectory(const QString& folder, const ChecksumVerifier& checksumVerifies)
{
    QVariantMap result;
    collectVersions(folder, checksumVerifies, result, 0);
    return result;
}

bool KROUtilsFiles::getXmlFileVersion(const QString& path, QString* fileId, QString* fileVersion)
{
    // Read into locals and converted only on success, so the caller's strings keep their values on
    // failure. Either pointer may be null.
    QByteArray id, version;
    if (!GetVersionAndId(path, &id, &version))
        return false;
    if (fileId)
        *fileId = QString::fromUtf8(id);
    if (fileVersion)
        *fileVersion = QString::fromUtf8(version);
    return true;
}

bool GetVersionAndId(const QString& path, QByteArray* id, QByteArray* version)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Only the first 64 KiB are examined, so the prologue and the complete root tag must fit in
    // them; the rest of the document is neither read nor validated.
    const QByteArray prefix = file.read(64 * 1024);
    QByteArray foundId, foundVersion;
    if (!RootTagReader(prefix).read(&foundId, &foundVersion))
        return false;
    if (id)
        *id = foundId;
    if (version)
        *version = foundVersion;
    return true;
}

// Only composes a unique path and creates no file. The extension is given without its dot: "png"
// yields a name ending in .png.
QString KROUtilsFiles::tempFilePath(const QString& extension)
{
    QString path = StandardFolders::runTemporaryFolder() + QLatin1Char('/') + stringWithUUID();
    if (!extension.isEmpty())
        path += QLatin1Char('.') + extension;
    return path;
}

QString KROUtilsFiles::stringWithUUID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// Lower-case hex digest, computed in 64 KiB pieces so large files are not loaded whole. A file
// that cannot be opened or fails midway gives an empty string, while an empty file gives the
// ordinary MD5 of no data.
QString KROUtilsFiles::getMD5(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0)
            return {};
        if (n == 0)
            break;
        hash.addData(QByteArrayView(chunk.constData(), n));
    }
    return QString::fromLatin1(hash.result().toHex());
}

// Walks the fonts from nearest to the system font outwards and returns the first that covers the
// whole text. Failing that, it returns the first that covers at least the leading character, or an
// empty string.
QString KROUtilsFiles::fontNameForString(const QString& text)
{
    if (text.isNull())
        return {};
    // White space is left out so that a font is not rejected for lacking some space character.
    // Text of white space alone is covered by any font, so the first one with a character set and
    // a name is taken.
    QString stripped;
    for (const QChar c : text) {
        if (!c.isSpace())
            stripped += c;
    }
    const QFont systemFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    static std::mutex fcMutex; // fontconfig's default configuration is not safe to build twice at once
    std::lock_guard lock(fcMutex);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(systemFont.family().toUtf8().constData()));
    // pointSizeF() is -1 for a font sized in pixels, in which case fontconfig picks the size
    // itself.
    if (systemFont.pointSizeF() > 0)
        FcPatternAddDouble(pattern, FC_SIZE, systemFont.pointSizeF());
    // Both substitutions have to be applied to the pattern before sorting; they bring in the
    // configured aliases and fill in the values left unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // The set is ordered by closeness to the pattern. Trimming (FcTrue) drops fonts that add no
    // characters beyond those before them.
    FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    QString name, firstCharName;
    const QList<uint> codePoints = stripped.toUcs4();
    const QString first = codePoints.isEmpty()
                              ? QString()
                              : QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()), 1);
    if (set) {
        for (int i = 0; i < set->nfont && name.isEmpty(); ++i) {
            // The character set belongs to the font's pattern and must not be destroyed here.
            FcCharSet* charset = nullptr;
            if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch || !charset)
                continue;
            if (charsetCovers(charset, stripped))
                name = fontFullName(set->fonts[i]);
            else if (firstCharName.isEmpty() && !first.isEmpty() && charsetCovers(charset, first))
                firstCharName = fontFullName(set->fonts[i]);
        }
        FcFontSetDestroy(set);
    }
    FcPatternDestroy(pattern);
    return name.isEmpty() ? firstCharName : name;
}

QString KROUtilsFiles::getDefaultApplicationPath(const QString& filePath)
{
    const auto app = Workspace::defaultApplicationForFile(filePath);
    return app ? app->path : QString();
}

bool KROUtilsFiles::openFileWithDefaultApplication(const QString& path, bool deactivate)
{
    Q_UNUSED(deactivate);
    return Workspace::openFile(path);
}

bool KROUtilsFiles::openInformationWindow(const QStringList& paths)
{
    QStringList existing;
    for (const QString& path : paths) {
        if (QFileInfo::exists(path))
            existing.append(path);
    }
    // Paths that no longer exist are dropped, and having nothing left to show counts as success.
    if (existing.isEmpty())
        return true;
    return Workspace::showItemProperties(existing);
}

QString KROUtilsFiles::encodeURIComponent(const QString& text) { return encodeURIComponentEncodingType(text, "UTF-8"); }

// Applies the configured replacements, converts to `encoding` and percent-encodes the resulting
// bytes, so the same text gives different output per encoding. In UTF-8, "a b&" becomes a%20b%26.
// A failed conversion gives a null string.
QString KROUtilsFiles::encodeURIComponentEncodingType(const QString& text, const QByteArray& encoding)
{
    if (text.isNull())
        return {};
    QString replaced = text;
    if (const AppServices* services = AppServices::instance()) {
        const QVariantMap settings = services->systemSettingKRODic();
        const auto section = settings.constFind(QStringLiteral("REPLACE"));
        if (section != settings.constEnd()) {
            const QVariantMap table = section->toMap();
            const QStringList olds = table.value(QStringLiteral("OLD")).toString().split(QLatin1Char(','));
            const QStringList news = table.value(QStringLiteral("NEW")).toString().split(QLatin1Char(','));
            // The two comma-separated lists are paired by position and surplus items are ignored.
            // Each pair works on the result of the one before: with OLD "a,b" and NEW "b,c", an
            // "a" ends up as "c". Empty search strings are skipped because they would match
            // between all characters.
            for (qsizetype i = 0; i < olds.size() && i < news.size(); ++i) {
                if (!olds.at(i).isEmpty())
                    replaced.replace(olds.at(i), news.at(i));
            }
        }
    }
    const auto bytes = convertTo(replaced, encoding);
    if (!bytes)
        return {};
    return QString::fromLatin1(bytes->toPercentEncoding());
}

namespace {

std::mutex& deferredAlertsMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Returns the shared list itself, so the caller must hold deferredAlertsMutex() for as long as it
// uses the reference.
QStringList& deferredAlerts()
{
    static QStringList alerts;
    return alerts;
}

} // namespace

void KROUtilsFiles::deferAlertMessage(const QString& message)
{
    std::lock_guard lock(deferredAlertsMutex());
    deferredAlerts().append(message);
}

// Hands over the messages in the order they were added and leaves the list empty in the same
// locked step, so no message is delivered twice or lost between the two.
QStringList KROUtilsFiles::takeDeferredAlertMessages()
{
    std::lock_guard lock(deferredAlertsMutex());
    return std::exchange(deferredAlerts(), {});
}

// Blocks in exec() until the box is closed and, like other widget code, must run on the GUI
// thread. Code on other threads can leave its text with deferAlertMessage instead.
void KROUtilsFiles::showAlertMessage(const QString& message, QWidget* over)
{
    QMessageBox box(QMessageBox::Warning, localizedString(QStringLiteral("STR_COMMON_WARNING_TITLE")),
                    localizedString(QStringLiteral("STR_COMMON_WARNING_TITLE")), QMessageBox::NoButton, over);
    box.setInformativeText(message);
    box.setDefaultButton(box.addButton(localizedString(QStringLiteral("STR_ERROR_PROJECT_OK_BTN")), QMessageBox::AcceptRole));
    box.exec();
}

qint64 KROUtilsFiles::currentUsingMemory()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readLine().split(' ');
    const long page = ::sysconf(_SC_PAGESIZE);
    // The first field counts pages of the total virtual size, not of resident memory: 5000 pages
    // of 4096 bytes give 20480000. Any failure is reported as 0.
    return fields.isEmpty() || page <= 0 ? 0 : fields.first().trimmed().toLongLong() * page;
}

// Returns nothing when type, size and page codes are all null, and an empty map when no product
// matches, so callers can tell the two apart. The finishing code alone does not make a query.
std::optional<QVariantMap> KROUtilsFiles::bookProductDict(const QVariantMap& bookIndex, const QString& typeCode,
                                                          const QString& sizeCode, const QString& pageCode,
                                                          const QString& finishingCode)
{
    if (typeCode.isNull() && sizeCode.isNull() && pageCode.isNull())
        return std::nullopt;
    const QVariantList products = bookIndex.value(QStringLiteral("Product")).toList();
    for (const QVariant& p : products) {
        const QVariantMap entry = p.toMap();
        // All four codes must agree, and the first matching product wins. A code absent from the
        // entry reads as a null string, which compares equal to an empty argument.
        if (entry.value(QStringLiteral("BookType_Code")).toString() != typeCode
            || entry.value(QStringLiteral("BookSize_Code")).toString() != sizeCode
            || entry.value(QStringLiteral("Page_Code")).toString() != pageCode
            || entry.value(QStringLiteral("Finishing_Code")).toString() != finishingCode)
            continue;
        QVariantMap result;
        // Only these keys are passed on. One that the product lacks is left out of the result, not
        // added as an empty value.
        for (const char* key : {"ProductCode", "ProductType_Name", "ProductCover_Name", "ProductFinish_Name",
                                "ProductPriceArray"}) {
            const auto value = entry.constFind(QLatin1String(key));
            if (value != entry.constEnd())
                result.insert(QLatin1String(key), *value);
        }
        return result;
    }
    return QVariantMap();
}

// Works in one pass, so the ampersand of an inserted entity is not escaped again. Backslashes are
// doubled because pdfStrFromXmlDefinedStr reads a single one as the start of an escape.
QString KROUtilsFiles::escapeXmlString(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("&quot;"); break;
        case '&': out += QLatin1String("&amp;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '\\': out += QLatin1String("\\\\"); break;
        default: out += c;
        }
    }
    return out;
}

// Escapes for two readers: pdfStrFromXmlDefinedStr halves the backslashes and a PDF literal string
// consumes the rest. A parenthesis gets two in front, of which one remains after the first step; a
// backslash becomes four, then two, and finally one.
QString KROUtilsFiles::escapePdfString(const QString& text)
{
    QString out = QLatin1String("");
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == QLatin1Char('(') || c == QLatin1Char(')'))
            out += QLatin1String("\\\\") + c;
        else if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\\\\\");
        else
            out += c;
    }
    return out;
}

QString KROUtilsFiles::pdfStrFromXmlDefinedStr(const QString& text)
{
    QString out = QLatin1String("");
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // Steps onto the escaped character, which the loop then passes over, so a doubled
        // backslash gives one and does not start another escape. A lone backslash at the end of
        // the text is dropped.
        if (++i >= text.size())
            break;
        switch (text.at(i).unicode()) {
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 't': out += QLatin1Char('\t'); break;
        default: out += text.at(i);
        }
    }
    return out;
}

// The old codes of the product catalogue and their current forms.
QString KROUtilsFiles::GetNewBookType(const QString& code)
{
    // Codes not in the table, including those already in the current form, are returned unchanged,
    // so converting twice does no harm. The other three code functions follow the same rule.
    static const QHash<QString, QString> table = {
        {QStringLiteral("hard"), QStringLiteral("HARD")},
        {QStringLiteral("soft"), QStringLiteral("SOFT")},
        {QStringLiteral("photo"), QStringLiteral("PHOTO")},
        {QStringLiteral("zine"), QStringLiteral("ZINE")},
    };
    return table.value(code, code);
}

QString KROUtilsFiles::GetNewBookSize(const QString& code)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("a4"), QStringLiteral("A4")},     {QStringLiteral("a4w"), QStringLiteral("A4W")},
        {QStringLiteral("a5"), QStringLiteral("A5")},     {QStringLiteral("a5w"), QStringLiteral("A5W")},
        {QStringLiteral("b5"), QStringLiteral("B5")},     {QStringLiteral("b6"), QStringLiteral("B6")},
        {QStringLiteral("s140"), QStringLiteral("S140")}, {QStringLiteral("s180"), QStringLiteral("S180")},
        {QStringLiteral("s210"), QStringLiteral("S210")}, {QStringLiteral("s250"), QStringLiteral("S250")},
        {QStringLiteral("l"), QStringLiteral("L")},       {QStringLiteral("2l"), QStringLiteral("2L")},
    };
    return table.value(code, code);
}

QString KROUtilsFiles::GetNewBookPage(const QString& code)
{
    static const QStringList pages = {QStringLiteral("p10"), QStringLiteral("p20"), QStringLiteral("p30"),
                                      QStringLiteral("p40"), QStringLiteral("p50"), QStringLiteral("p60"),
                                      QStringLiteral("p70"), QStringLiteral("p80"), QStringLiteral("p90"),
                                      QStringLiteral("p100"), QStringLiteral("p12"), QStringLiteral("p28")};
    // Only listed codes change, and only in their first letter: p100 becomes P100, while an
    // unlisted p15 stays as it is.
    return pages.contains(code) ? QLatin1Char('P') + code.mid(1) : code;
}

QString KROUtilsFiles::GetNewBookFinish(const QString& code)
{
    // Not merely a change of case: "none" becomes NORMAL, so this table cannot be replaced by
    // upper-casing.
    static const QHash<QString, QString> table = {
        {QStringLiteral("varnish"), QStringLiteral("VARNISH")},
        {QStringLiteral("gloss"), QStringLiteral("GLOSS")},
        {QStringLiteral("matte"), QStringLiteral("MATTE")},
        {QStringLiteral("none"), QStringLiteral("NORMAL")},
    };
    return table.value(code, code);
}

// The overloads without a verifier settle duplicate ids with KROSha256::checkXmlSHA256.
QVariantMap KROUtilsFiles::getAllXmFileVersions()
{
    return getAllXmFileVersions(&KROSha256::checkXmlSHA256);
}

QVariantMap KROUtilsFiles::getXmlFileVersionForDirectory(const QString& folder)
{
    return getXmlFileVersionForDirectory(folder, &KROSha256::checkXmlSHA256);
}

} // namespace lumora
