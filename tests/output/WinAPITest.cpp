/*
 * Exercises a Windows-style layer for files, attributes, time, paths, formatting and text
 * conversion on top of the POSIX file system and C library. Most file tests create something in a
 * TempDir, act on it through the layer's handles and then look at the result from outside, by
 * stat, TempDir::read or QFile, so the layer is not its own witness. State that belongs to the
 * whole process is changed in two places: ZoneScope sets TZ and puts it back, and the attribute
 * test swaps the umask for a moment to read it.
 */
#include "output/pdf/WinAPI.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include <sys/stat.h>

using namespace lumora;
using namespace lumora::testing;

namespace {

std::string winPathOf(const QString& path) { return path.toStdString(); }

// Keeps the permission bits with set-user, set-group and sticky, and drops the file type. A failed
// stat gives 0 too, so a check that bits are absent also passes on a missing file and needs a
// second check that some bits are present.
mode_t winModeOf(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Sets TZ for the scope of one test.
class ZoneScope {
public:
    // The member previous_ is constructed before this body runs, thus before setenv overwrites TZ.
    explicit ZoneScope(const char* zone)
    {
        setenv("TZ", zone, 1);
        // The C library keeps the zone it last parsed; tzset makes it read TZ again.
        tzset();
    }
    ~ZoneScope()
    {
        // Restored by hand because members are destroyed only after this body, too late for the
        // tzset below, which would read the test's zone again.
        previous_.restore();
        tzset();
    }

private:
    ScopedEnvironmentVariable previous_{"TZ"};
};

} // namespace

TEST(WinAPI, CreateFileDispositions)
{
    TempDir dir;
    const std::string path = winPathOf(dir.write("f.bin", "0123456789"));
    const std::string fresh = winPathOf(dir.file("fresh.bin"));

    // 1 create new: fails on an existing file.
    EXPECT_EQ(CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, -1), INVALID_HANDLE_VALUE);
    HANDLE h = CreateFile(fresh.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, -1);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(KROMac_CloseHandle(h));
    // The group and other bits depend on the umask, so only the owner's are compared: read and
    // write, but no execute.
    EXPECT_EQ(winModeOf(fresh) & 0700, 0600u);

    // 4 open always: keeps the longer file's tail.
    h = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, -1);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    // Only offsets 0 and 1 are replaced, so "0123456789" becomes "ab23456789".
    EXPECT_TRUE(WriteFile(h, "ab", 2, &written));
    EXPECT_EQ(written, 2u);
    KROMac_CloseHandle(h);
    EXPECT_EQ(TempDir::read(QString::fromStdString(path)), QByteArray("ab23456789"));

    // 2 create always: truncates.
    h = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, -1);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    KROMac_CloseHandle(h);
    EXPECT_EQ(TempDir::read(QString::fromStdString(path)).size(), 0);

    // 3 open existing: fails on a missing file; 5 truncate existing is refused.
    EXPECT_EQ(CreateFile(winPathOf(dir.file("none")).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, -1),
              INVALID_HANDLE_VALUE);
    // The file exists here, though empty, so both refusals come from the disposition and not from
    // a missing file.
    EXPECT_EQ(CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, -1), INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, 9, 0, -1), INVALID_HANDLE_VALUE);

    // Read-only access cannot write.
    h = CreateFile(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, -1);
    // The count still holds 2 from the write above; the 0 below shows that a failed write resets
    // it.
    EXPECT_FALSE(WriteFile(h, "x", 1, &written));
    EXPECT_EQ(written, 0u);
    KROMac_CloseHandle(h);
    EXPECT_FALSE(KROMac_CloseHandle(INVALID_HANDLE_VALUE));
}

TEST(WinAPI, PrivateFileIsNewAndOwnerOnly)
{
    TempDir dir;
    const std::string path = winPathOf(dir.file("private"));
    const HANDLE h = CreatePrivateFile(path.c_str());
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    KROMac_CloseHandle(h);
    // All bits are compared, unlike for the CREATE_NEW file above: group and others must have
    // nothing.
    EXPECT_EQ(winModeOf(path), 0600u);
    EXPECT_EQ(CreatePrivateFile(path.c_str()), INVALID_HANDLE_VALUE);
    // A link placed at the name is never followed.
    const std::string link = winPathOf(dir.file("link"));
    // The link dangles. An open that followed it would create the target, which the last check
    // would notice.
    ASSERT_EQ(::symlink(winPathOf(dir.file("target")).c_str(), link.c_str()), 0);
    EXPECT_EQ(CreatePrivateFile(link.c_str()), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(QFile::exists(dir.file("target")));
}

TEST(WinAPI, ReadSizeAndSeek)
{
    TempDir dir;
    const std::string path = winPathOf(dir.write("r.bin", "hello world"));
    const HANDLE h = CreateFile(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, -1);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buffer[32] = {};
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(h, buffer, 5, &got));
    EXPECT_EQ(got, 5u);
    // The size leaves the position at the start.
    DWORD high = 7;
    // The variable starts at 7, so a 0 proves that the call stores the upper half of the size.
    EXPECT_EQ(GetFileSize(h, &high), 11u);
    EXPECT_EQ(high, 0u);
    // The first read left the position at 5. Had GetFileSize kept it, these five bytes would be "
    // worl".
    ASSERT_TRUE(ReadFile(h, buffer, 5, &got));
    EXPECT_EQ(std::string(buffer, got), "hello");

    // 11 - 5 = 6, the offset of "world". The next read asks for 32 bytes and reports the 5 that
    // are left.
    EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &got));
    EXPECT_EQ(std::string(buffer, got), "world");
    // The end of the file reads as success with nothing.
    EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
    // Counts from the 2 set just before, so 2 + 3 = 5.
    EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_CURRENT), 5u);
    EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    LONG high2 = 0;
    EXPECT_EQ(SetFilePointer(h, 4, &high2, FILE_BEGIN), 4u);
    EXPECT_EQ(high2, 0);
    KROMac_CloseHandle(h);
    EXPECT_EQ(GetFileSize(INVALID_HANDLE_VALUE, nullptr), INVALID_FILE_SIZE);
}

TEST(WinAPI, AttributesMapToModesOnly)
{
    TempDir dir;
    const std::string path = winPathOf(dir.write("a.txt", "x"));
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    EXPECT_EQ(GetFileAttributes(path.c_str()), FILE_ATTRIBUTE_ARCHIVE);
    // The owner may still write under 0644, yet the missing write bits of group and others are
    // enough to report read-only.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_EQ(GetFileAttributes(path.c_str()), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(GetFileAttributes(winPathOf(dir.path()).c_str()) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributes(winPathOf(dir.file("none")).c_str()), INVALID_FILE_ATTRIBUTES);

    // Read-only removes every write permission (no immutable flag, which needs root here).
    EXPECT_TRUE(SetFileAttributes(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(winModeOf(path) & 0222, 0u);
    // Reading must survive, and this also rules out the 0 that winModeOf gives for a failed stat.
    EXPECT_EQ(winModeOf(path) & 0444, 0444u);
    // Normal gives read and write back as far as the umask allows; the file can be deleted.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_TRUE(SetFileAttributes(path.c_str(), FILE_ATTRIBUTE_NORMAL));
    // A umask can be read only by setting one, hence the pair of calls above. With 022 the file
    // must end up as 0644.
    EXPECT_EQ(winModeOf(path) & 0666, 0666u & ~mask);
    EXPECT_TRUE(KROMac_DeleteFile(path.c_str()));
    EXPECT_FALSE(KROMac_DeleteFile(path.c_str()));
    EXPECT_FALSE(SetFileAttributes(path.c_str(), FILE_ATTRIBUTE_NORMAL));
}

TEST(WinAPI, TimeZoneOffsetIsPositiveEast)
{
    const std::time_t moment = 1700000000; // 2023-11-14 22:13:20 UTC
    // A POSIX TZ text counts hours west of Greenwich as positive, so "JST-9" lies nine hours east,
    // while Bias here is positive to the east, against the Win32 habit. For "IST-5:30" it is 330,
    // and 22:13 becomes 03:43 on the next day, hour 3.
    const struct {
        const char* zone;
        LONG minutes;
        int hour;
    } cases[] = {{"UTC0", 0, 22}, {"JST-9", 540, 7}, {"EST5", -300, 17}, {"IST-5:30", 330, 3}, {"NST3:30", -210, 18}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        ZoneScope zone(c.zone);
        _TIME_ZONE_INFORMATION info;
        GetTimeZoneInformationAt(moment, &info);
        EXPECT_EQ(info.Bias, c.minutes);
        _SYSTEMTIME local;
        GetLocalTimeAt(moment, &local);
        EXPECT_EQ(local.wHour, c.hour);
    }
    ZoneScope zone("UTC0");
    _SYSTEMTIME t;
    GetLocalTimeAt(moment, &t);
    EXPECT_EQ(t.wYear, 2023);
    EXPECT_EQ(t.wMonth, 11);
    EXPECT_EQ(t.wDay, 14);
    EXPECT_EQ(t.wDayOfWeek, 2); // a Tuesday
    EXPECT_EQ(t.wMinute, 13);
    EXPECT_EQ(t.wSecond, 20);
}

TEST(WinAPI, TempPathAndBackslash)
{
    char small[2];
    const DWORD needed = GetTempPath(sizeof small, small);
    char buffer[kMaxPathBuffer];
    const DWORD length = GetTempPath(sizeof buffer, buffer);
    // The short buffer gets the size needed with the terminator, the large one the length without
    // it.
    EXPECT_EQ(needed, length + 1);
    EXPECT_EQ(std::string(buffer).size(), length);
    EXPECT_NE(buffer[length - 1], '/');
    // The run's private folder: only its owner may enter it.
    EXPECT_EQ(winModeOf(buffer) & 077, 0u);

    char path[8] = "/a/b";
    EXPECT_TRUE(PathAddBackslash(path, sizeof path));
    EXPECT_STREQ(path, "/a/b/");
    // A path that already ends in a slash is a success and stays as it is.
    EXPECT_TRUE(PathAddBackslash(path, sizeof path));
    EXPECT_STREQ(path, "/a/b/");
    // Five characters and the terminator fill all six bytes, so a slash has no room and the text
    // must stay untouched.
    char full[6] = "/abcd";
    EXPECT_FALSE(PathAddBackslash(full, sizeof full));
    EXPECT_STREQ(full, "/abcd");
}

TEST(WinAPI, FormattingNeverCutsAndUsesCNumbers)
{
    char buffer[8];
    EXPECT_EQ(sprintf_s(buffer, sizeof buffer, "%.2f", 1.5), 4);
    EXPECT_STREQ(buffer, "1.50");
    // Eight characters need nine bytes with the terminator. The buffer is emptied instead of
    // keeping "1234567".
    EXPECT_EQ(sprintf_s(buffer, sizeof buffer, "%s", "12345678"), -1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(_stprintf_s(buffer, sizeof buffer, "%d", 42), 2);
    // 0.125 is exact in binary, so two decimals are a tie, which goes to the even digit: 0.12.
    EXPECT_EQ(FormatC("%0.2f %ld", 0.125, 7L), "0.12 7");
    EXPECT_EQ(FormatC("%s", std::string(5000, 'a').c_str()).size(), 5000u);
}

TEST(WinAPI, MultiByteToWideCharUtf8)
{
    // The refused texts are a sequence that ends early, a slash spelled in two bytes, the lone
    // surrogate D800 and a continuation byte without a lead. The four-byte character is accepted
    // and becomes two units, D83D and DCF7.
    const struct {
        const char* name;
        const char* text;
        std::u16string wide; // empty: refused
    } cases[] = {
        {"ascii", "Book", u"Book"},
        {"two and three bytes", "\xC3\xA9\xE6\x97\xA5", u"\u00E9\u65E5"},
        {"astral plane", "\xF0\x9F\x93\xB7", u"\U0001F4F7"},
        {"cut sequence", "ab\xE6\x97", u""},
        {"overlong", "\xC0\xAF", u""},
        {"surrogate encoded", "\xED\xA0\x80", u""},
        {"stray continuation", "\x80", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A null output asks for the number of units. The terminator is not counted, unlike in
        // Win32: "Book" gives 4, and a refused text gives 0.
        const int needed = MultiByteToWideChar(0, 0, c.text, -1, nullptr, 0);
        EXPECT_EQ(needed, int(c.wide.size()));
        if (needed > 0) {
            std::u16string out(size_t(needed), u'\0');
            EXPECT_EQ(MultiByteToWideChar(0, 0, c.text, -1, out.data(), needed), needed);
            EXPECT_EQ(out, c.wide);
            // Too small a buffer fails instead of cutting.
            EXPECT_EQ(MultiByteToWideChar(0, 0, c.text, -1, out.data(), needed - 1 > 0 ? needed - 1 : -1), 0);
        }
    }
}
