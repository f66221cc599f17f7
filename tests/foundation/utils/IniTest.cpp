/*
 * Fixes the dialect of INI text that KROUtils reads and writes, down to the exact bytes of the
 * output. Files are prepared in temporary folders, passed through the reader or writer, and
 * compared as nested maps of sections and keys. Reader and writer are tied together by round
 * trips, including the cases where something is lost on the way. Failures are reported through an
 * optional IniError, and a refused write has to leave the previous file as it was. A helper class
 * locks a folder to provoke such a failure.
 */
#include "foundation/utils/KROUtils.h"
#include "support/MemoryBudget.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Readable failure messages for texts.
[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace lumora;
using lumora::testing::TempDir;

namespace {

// Pairs are inserted one after another, so the last value would win for a repeated key, just as in
// the reader.
QVariantMap section(std::initializer_list<std::pair<QString, QVariant>> pairs)
{
    QVariantMap m;
    for (const auto& [k, v] : pairs)
        m.insert(k, v);
    return m;
}

// Reuses the name t.ini, so a call replaces the text of the one before; the returned map is
// already complete by then.
std::optional<QVariantMap> readText(const TempDir& dir, const QByteArray& bytes, IniError* error = nullptr)
{
    return KROUtils::readWindowsIniFile(dir.write(QStringLiteral("t.ini"), bytes), error);
}

} // namespace

TEST(IniRead, Grammar)
{
    TempDir dir;
    // Headers lose their first and last character without a look at the closing bracket: "[Sec] ;
    // note" becomes "Sec] ; not". An empty section is kept only at the end of the text, because a
    // following header drops it. A repeated section replaces the earlier one instead of merging
    // with it.
    struct Case {
        const char* name;
        QByteArray text;
        QVariantMap expected;
    } cases[] = {
        {"comments only", "; a\n\n;b = 1\n\n", {}},
        {"empty file", "", {}},
        {"trailing empty section kept", "[A]\nx = 1\n[B]", {{"A", section({{"x", "1"}})}, {"B", QVariantMap()}}},
        {"empty section before a header dropped", "[E]\n[F]\ny=2\n", {{"F", section({{"y", "2"}})}}},
        {"first = splits", "[S]\na = b = c\n", {{"S", section({{"a", "b = c"}})}}},
        {"header loses first and last character", "[Sec] ; note\nk=v\n", {{"Sec] ; not", section({{"k", "v"}})}}},
        {"header name not trimmed", "[ A ]\nk=v\n", {{" A ", section({{"k", "v"}})}}},
        {"lone bracket names the empty section", "[\nk=v\n", {{"", section({{"k", "v"}})}}},
        {"pairs before a header dropped", "k=v\n[S]\nx=1\n", {{"S", section({{"x", "1"}})}}},
        {"later key wins", "[S]\nk=1\nk = 2\n", {{"S", section({{"k", "2"}})}}},
        {"last section occurrence wins", "[S]\na=1\n[T]\nt=1\n[S]\nb=2\n",
         {{"S", section({{"b", "2"}})}, {"T", section({{"t", "1"}})}}},
        {"no = ignored", "[S]\njust text\nk=v\n", {{"S", section({{"k", "v"}})}}},
        {"comment only in the first column", "[S]\n ; c = 1\n", {{"S", section({{"; c", "1"}})}}},
        {"tabs and Unicode spaces trimmed", "[S]\n\tkey\xE3\x80\x80=\xE3\x80\x80value \t\n", {{"S", section({{"key", "value"}})}}},
        {"empty key and value", "[S]\n=\n", {{"S", section({{"", ""}})}}},
        {"UTF-8 names and values", "[\xE6\x97\xA5]\n\xE9\x8D\xB5 = \xC3\xA9t\xC3\xA9\n",
         {{QString::fromUtf8("\xE6\x97\xA5"), section({{QString::fromUtf8("\xE9\x8D\xB5"), QString::fromUtf8("\xC3\xA9t\xC3\xA9")}})}}},
        {"byte order mark skipped", "\xEF\xBB\xBF[S]\nk=v\n", {{"S", section({{"k", "v"}})}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with an old error in place, since a successful read must clear it and not merely
        // leave it alone.
        IniError error{QStringLiteral("x"), 1, QStringLiteral("stale")};
        const auto result = readText(dir, c.text, &error);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, c.expected);
        EXPECT_FALSE(error.isSet());
    }
}

TEST(IniRead, QuotesAreRemovedOncePerValue)
{
    TempDir dir;
    const auto result = readText(dir,
                                 "[Q]\n"
                                 "a = \"quoted value\"\n"
                                 "b = \"\n"
                                 "c = \"abc\n"
                                 "d = \"\"\n"
                                 "e = \"\"inner\"\"\n"
                                 "f = \" spaced \"\n"
                                 "g = abc\"\n");
    // Spaces are trimmed before the quotes come off, so the quoted " spaced " keeps its blanks.
    // Just one outer pair is removed, and only if the value both starts and ends with a quote; a
    // single quote character is not a pair.
    ASSERT_TRUE(result.has_value());
    const QVariantMap q = result->value("Q").toMap();
    EXPECT_EQ(q.value("a").toString(), QStringLiteral("quoted value"));
    EXPECT_EQ(q.value("b").toString(), QStringLiteral("\""));
    EXPECT_EQ(q.value("c").toString(), QStringLiteral("\"abc"));
    // An empty and a null QString compare equal, so this does not tell the two apart.
    EXPECT_EQ(q.value("d").toString(), QString());
    EXPECT_EQ(q.value("e").toString(), QStringLiteral("\"inner\""));
    EXPECT_EQ(q.value("f").toString(), QStringLiteral(" spaced "));
    EXPECT_EQ(q.value("g").toString(), QStringLiteral("abc\""));
}

TEST(IniRead, EveryLineEndReadsAlike)
{
    TempDir dir;
    const QByteArray lf = "; c\n[A]\nx = 1\n\n[B]\ny = \"2\"\n";
    const auto expected = readText(dir, lf);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(expected->size(), 2);
    // CRLF, a lone CR, and the UTF-8 bytes of U+2028, U+2029 and U+0085 all have to end a line.
    for (const char* sep : {"\r\n", "\r", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xC2\x85"}) {
        QByteArray text = lf;
        text.replace("\n", sep);
        // The separators are invisible in a failure message, so they are printed as hex.
        EXPECT_EQ(readText(dir, text), expected) << QByteArray(sep).toHex().constData();
    }
    // Mixed, and without a final line end.
    EXPECT_EQ(readText(dir, "; c\r\n[A]\rx = 1\n\r\n[B]\ny = \"2\""), expected);
}

TEST(IniRead, Errors)
{
    TempDir dir;
    IniError error;
    EXPECT_FALSE(KROUtils::readWindowsIniFile(QString(), &error).has_value());
    EXPECT_EQ(error.code, 258);
    EXPECT_EQ(error.domain, QLatin1String(IniError::kURLDomain));

    // Resetting the error between calls keeps the code of an earlier failure from passing for the
    // next one.
    error = IniError();
    EXPECT_FALSE(KROUtils::readWindowsIniFile(dir.file("missing.ini"), &error).has_value());
    EXPECT_EQ(error.code, IniError::kReadNoSuchFile);
    EXPECT_FALSE(error.description.isEmpty());

    error = IniError();
    EXPECT_FALSE(KROUtils::readWindowsIniFile(dir.path(), &error).has_value());
    // A folder in place of a file must fail, but which code it gets is left open.
    EXPECT_TRUE(error.isSet());

    error = IniError();
    // The bytes FF and FE never occur in valid UTF-8. The whole file is refused, rather than read
    // with replacement characters.
    EXPECT_FALSE(readText(dir, "[S]\nk = \xFF\xFE bad\n", &error).has_value());
    EXPECT_EQ(error.code, IniError::kReadNotUTF8);

    // Null error pointers are fine.
    EXPECT_FALSE(KROUtils::readWindowsIniFile(QString()).has_value());
}

TEST(IniRead, MalformedInputNeverCrashes)
{
    TempDir dir;
    // The explicit length of the first sample keeps the bytes after its embedded zero, which a
    // plain C string would lose. The others stress long runs, very long names and a character cut
    // off in the middle.
    const QByteArray samples[] = {
        QByteArray("[S]\nk=v\0x=y\n", 12),
        QByteArray(200000, '['),
        QByteArray(200000, '='),
        "[" + QByteArray(100000, 'a') + "\n" + QByteArray(100000, 'k') + "=" + QByteArray(100000, 'v'),
        "]\n]]\n[]\n[]]\n=\n==\n\"\n;\n[\n",
        QByteArray("\xE2\x80", 2),  // truncated UTF-8
    };
    for (const QByteArray& s : samples) {
        IniError error;
        const auto result = readText(dir, s, &error);
        // Either outcome is fine, but a failure has to come with an error.
        EXPECT_TRUE(result.has_value() || error.isSet());
    }
    const auto brackets = readText(dir, "]\n]]\n[]\n[]]\n=\n==\n\"\n;\n[\n");
    ASSERT_TRUE(brackets.has_value());
    // "[]" opens the section "" but is dropped, as the header "[]]" follows at once and opens "]".
    // The pairs "=" and "==" fall into that one. The final "[" opens "" again and is kept because
    // it comes last.
    EXPECT_EQ(brackets->keys(), (QStringList{"", "]"}));
}

TEST(IniRead, MemoryFollowsTheFileSize)
{
    // A small file takes little memory, whatever the size limit of the reader.
    TempDir dir;
    const QString one = dir.write("one.ini", "[");
    const QString some = dir.write("some.ini", "[S]\nk = v\n");
    // The files are written beforehand, so only reading counts. The budget is 8 MiB in total, and
    // no single request may reach 1 MiB, which rules out a buffer sized for the largest file
    // allowed.
    const auto run = lumora::testing::runWithinBudget(8 << 20, [&] {
        const auto a = KROUtils::readWindowsIniFile(one);
        const auto b = KROUtils::readWindowsIniFile(some);
        return a && b && b->value("S").toMap().value("k") == "v";
    });
    EXPECT_EQ(run.outcome, lumora::testing::BudgetOutcome::True);
    EXPECT_LT(run.largestRequest, size_t(1) << 20);
}

TEST(IniWrite, SortedOutputAndRoundTrip)
{
    TempDir dir;
    const QString path = dir.file("out.ini");
    const QVariantMap info{{"B", section({{"y", "2"}, {"x", "1"}})}, {"A", QVariantMap()}};
    IniError error{QStringLiteral("x"), 1, QStringLiteral("stale")};
    ASSERT_TRUE(KROUtils::writeWindowsIniFile(path, info, &error));
    EXPECT_FALSE(error.isSet());
    // Sections and keys come out sorted, with " = " between key and value, a newline after every
    // line and no blank line between sections.
    EXPECT_EQ(TempDir::read(path), QByteArray("[A]\n[B]\nx = 1\ny = 2\n"));

    // Plain code-unit order: upper case before lower case.
    ASSERT_TRUE(KROUtils::writeWindowsIniFile(path, {{"b", QVariantMap()}, {"B", section({{"k", "v"}, {"K", "w"}})}}));
    EXPECT_EQ(TempDir::read(path), QByteArray("[B]\nK = w\nk = v\n[b]\n"));

    // "a = b" survives because a line is split at its first equals sign, and "inner" keeps its
    // quotes because the value does not also end with one.
    const QVariantMap rich{
        {"information", section({{"boxid", "box-1"}})},
        {"num1", section({{"x1", "12.5"}, {"note", "a = b"}, {"quoted", "\"inner\" text"}, {"text", QString::fromUtf8("\xE5\x86\x99\xE7\x9C\x9F")}})},
        {"zone", QVariantMap()}, // sorted last, so kept although empty
    };
    ASSERT_TRUE(KROUtils::writeWindowsIniFile(path, rich));
    EXPECT_EQ(KROUtils::readWindowsIniFile(path), rich);
    // An empty section followed by another one does not read back.
    ASSERT_TRUE(KROUtils::writeWindowsIniFile(path, {{"a", QVariantMap()}, {"b", section({{"k", "v"}})}}));
    // The header of a is written, but the reader discards a section without keys once the next
    // header appears.
    EXPECT_EQ(KROUtils::readWindowsIniFile(path), (QVariantMap{{"b", section({{"k", "v"}})}}));

    // What the writer cannot keep: surrounding spaces and one pair of surrounding quotes.
    ASSERT_TRUE(KROUtils::writeWindowsIniFile(path, {{"S", section({{"a", "  padded "}, {"b", "\"q\""}, {"n", 2.5}})}}));
    // The number 2.5 returns as text, since the file holds no types.
    EXPECT_EQ(KROUtils::readWindowsIniFile(path), (QVariantMap{{"S", section({{"a", "padded"}, {"b", "q"}, {"n", "2.5"}})}}));

    // A shorter file replaces a longer one completely.
    ASSERT_TRUE(KROUtils::writeWindowsIniFile(path, {{"Z", QVariantMap()}}));
    EXPECT_EQ(TempDir::read(path), QByteArray("[Z]\n"));
    // An empty map is a valid request and leaves a file of zero bytes.
    ASSERT_TRUE(KROUtils::writeWindowsIniFile(path, {}));
    EXPECT_EQ(TempDir::read(path), QByteArray());
}

TEST(IniWrite, FailuresKeepTheOldFile)
{
    TempDir dir;
    IniError error;
    // Missing parent folders are not created; the write fails instead.
    EXPECT_FALSE(KROUtils::writeWindowsIniFile(dir.file("no/such/folder/x.ini"), {{"A", QVariantMap()}}, &error));
    EXPECT_EQ(error.code, 514);
    EXPECT_EQ(error.domain, QLatin1String(IniError::kURLDomain));

    error = IniError();
    EXPECT_FALSE(KROUtils::writeWindowsIniFile(QString(), {}, &error));
    EXPECT_EQ(error.code, 514);

    // A folder in the way stays a folder with its contents.
    const QString inner = dir.write("folder/keep.txt", "keep");
    error = IniError();
    EXPECT_FALSE(KROUtils::writeWindowsIniFile(dir.file("folder"), {{"A", QVariantMap()}}, &error));
    EXPECT_EQ(error.code, 514);
    EXPECT_EQ(TempDir::read(inner), QByteArray("keep"));

    // A line break in a name or value would read back as other lines: refused, old file intact.
    const QString path = dir.write("old.ini", "[Old]\nk = v\n");
    // The three maps hold a break in a value, a section name and a key, using characters the
    // reader treats as line ends. Written as it stands, the first would return as an additional
    // section "Injected" with x = 1.
    for (const QVariantMap& bad : {QVariantMap{{"S", section({{"k", "one\n[Injected]\nx = 1"}})}},
                                   QVariantMap{{"S\r", QVariantMap()}},
                                   QVariantMap{{"S", section({{QString::fromUtf16(u"k\u2028"), "v"}})}}}) {
        error = IniError();
        EXPECT_FALSE(KROUtils::writeWindowsIniFile(path, bad, &error));
        EXPECT_EQ(error.code, 514);
        EXPECT_EQ(TempDir::read(path), QByteArray("[Old]\nk = v\n"));
    }
}

// Makes a folder unwritable for the test's length: read-only permissions, or for the superuser
// (whom permissions do not bind) the file system's immutable flag where it has one.
class LockedFolder {
public:
    explicit LockedFolder(const QString& path) : path_(path)
    {
        // Permissions bind an ordinary user, so removing the write bit is enough. Read and execute
        // stay, as the test still has to open the file inside.
        if (geteuid() != 0) {
            locked_ = QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
            return;
        }
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return;
        int flags = 0;
        // The current flags are read first and one bit is added, so other attributes of the folder
        // survive.
        if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            // immutable_ tells the destructor which way to undo the lock. On a file system without
            // such flags both members stay false.
            immutable_ = locked_ = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
    }
    // Restores write access by the route the constructor took. The permission branch also runs
    // when locking failed, and then merely grants the owner full access.
    ~LockedFolder()
    {
        if (!immutable_) {
            QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            return;
        }
        const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            // Clears just the immutable bit and keeps the rest of the flags as read.
            flags &= ~FS_IMMUTABLE_FL;
            ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0)
            ::close(fd);
    }
    // Has to be asked before relying on the lock, because the constructor reports failure in no
    // other way.
    bool locked() const { return locked_; }

private:
    QString path_;
    bool locked_ = false;
    bool immutable_ = false;
};

TEST(IniWrite, UnwritableFolderKeepsTheOldFile)
{
    TempDir dir;
    const QString path = dir.write("locked/settings.ini", "[Old]\nk = v\n");
    // Declared after dir and therefore destroyed before it, so the folder is writable again by the
    // time dir is cleaned up.
    LockedFolder lock(dir.file("locked"));
    if (!lock.locked())
        GTEST_SKIP() << "the folder cannot be made unwritable here";
    IniError error;
    // Only the folder is locked, and the file in it could still be overwritten in place. The write
    // is nevertheless expected to fail and leave the old text complete.
    EXPECT_FALSE(KROUtils::writeWindowsIniFile(path, {{"New", QVariantMap()}}, &error));
    EXPECT_EQ(error.code, 514);
    EXPECT_EQ(TempDir::read(path), QByteArray("[Old]\nk = v\n"));
}
