/*
 * Checks that the reader pulls the first thumbnail out of both container layouts and returns
 * nothing when the sizes, the hash or the length do not hold. The usual pattern is to build a
 * valid file with the fixture helpers, alter one thing and read it from memory; tests that need a
 * path write into a TempDir. Finding and decoding are checked apart, since bytes with a matching
 * hash are returned even when they are no picture.
 */
#include "project/ProjectThumbnailReader.h"

#include "project/ProjectFileFixtures.h"
#include "support/TempDir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <random>

using namespace lumora;
using namespace lumora::testing;
using Container = ProjectThumbnailReader::Container;

namespace {

const QByteArray& jpeg()
{
    // Encoded once and shared, so the bytes put into a file and the bytes expected back come from
    // the same encoding.
    static const QByteArray bytes = markerJpeg(60, 40);
    return bytes;
}

std::optional<QByteArray> readProject(const QByteArray& bytes)
{
    return ProjectThumbnailReader::firstThumbnailDataFromBytes(bytes, Container::Project);
}

TEST(ProjectThumbnailReader, FindsFirstThumbnailBehindTheSetsInBothLayouts)
{
    // 5 and 4 sit on either side of the layout change: 5 has its entries at 560, 4 has them at
    // 544.
    for (const quint8 version : {quint8(17), quint8(5), quint8(4), quint8(1)}) {
        SCOPED_TRACE(int(version));
        ProjectFileParts parts;
        parts.version = version;
        parts.thumbnail = jpeg();
        const std::optional<QByteArray> found = readProject(projectFileBytes(parts));
        ASSERT_TRUE(found);
        EXPECT_EQ(*found, jpeg());
    }
}

TEST(ProjectThumbnailReader, FileOnDiskDecodesUprightAndIsLeftUntouched)
{
    TempDir dir;
    ProjectFileParts parts;
    parts.thumbnail = jpeg();
    const QByteArray bytes = projectFileBytes(parts);
    const QString path = dir.write(QStringLiteral("book.kvd"), bytes);
    const QImage image = ProjectThumbnailReader::firstThumbnail(path, 7);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(60, 40));
    // The red corner stays top left.
    EXPECT_GT(qRed(image.pixel(5, 5)), 200);
    // The background was filled with red 40. The limits of 200 and 100 leave room for what JPEG
    // encoding does to the colours.
    EXPECT_LT(qRed(image.pixel(55, 35)), 100);
    EXPECT_EQ(TempDir::read(path), bytes);
    // The same good file under kind 8, which has no container, gives no image.
    EXPECT_TRUE(ProjectThumbnailReader::firstThumbnail(path, 8).isNull());
}

TEST(ProjectThumbnailReader, StoredHashMatchesInEitherCase)
{
    ProjectFileParts parts;
    parts.thumbnail = jpeg();
    parts.thumbnailHash = sha256Hex(jpeg()).toUpper();
    EXPECT_TRUE(readProject(projectFileBytes(parts)));
}

// Every way a file can fail to hold a usable first thumbnail gives none, without reading past
// its end.
TEST(ProjectThumbnailReader, DamagedProjectFilesGiveNoThumbnail)
{
    ProjectFileParts good;
    good.thumbnail = jpeg();
    const QByteArray valid = projectFileBytes(good);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    std::vector<Case> cases;
    {
        ProjectFileParts s = good;
        s.pageCount = 0;
        cases.push_back({"no pages", projectFileBytes(s)});
    }
    {
        ProjectFileParts s = good;
        // The builder stores the right hash for the empty bytes, so the reader has to turn this
        // down for its size and not for its hash.
        s.thumbnail.clear();
        cases.push_back({"empty thumbnail", projectFileBytes(s)});
    }
    {
        ProjectFileParts s = good;
        s.thumbnailHash = QByteArray(64, 'a');
        cases.push_back({"wrong hash", projectFileBytes(s)});
    }
    {
        QByteArray b = valid;
        // The offset is 777 + 10 = 787, the eleventh byte of the first thumbnail. The xor with a
        // non-zero value is sure to change it.
        b[good.maskSet.size() + 560 + 2 * 80 + good.sloppySet.size() + good.organizerSet.size() + 10] ^= 0x55;
        cases.push_back({"thumbnail byte changed", b});
    }
    // One byte short of the end of the third size field, which covers 544 to 551.
    cases.push_back({"551 bytes", valid.left(551)});
    // The first entry covers 560 to 639, so this cut falls inside its hash.
    cases.push_back({"entries cut", valid.left(600)});
    // Drops both 17-byte documents, the 6 bytes of the second thumbnail and the last 10 bytes of
    // the first one.
    cases.push_back({"thumbnail cut", valid.left(valid.size() - 17 - 17 - 6 - 10)});
    {
        QByteArray b = valid;
        putU64(b, 528, ~quint64(0)); // a mask set larger than any file
        cases.push_back({"huge set size", b});
    }
    {
        QByteArray b = valid;
        // Each size fits a signed 64-bit number, but their sum of 2^63 does not, so checking them
        // one by one is not enough.
        putU64(b, 528, quint64(1) << 62);
        putU64(b, 536, quint64(1) << 62);
        cases.push_back({"sizes that overflow", b});
    }
    {
        QByteArray b = valid;
        // This is 2^64 - 6. Added to the start at 777 in unsigned arithmetic it would wrap to 771
        // and look like an end within the file.
        putU64(b, 560, ~quint64(0) - 5);
        cases.push_back({"huge thumbnail size", b});
    }
    cases.push_back({"empty file", QByteArray()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(readProject(c.bytes));
    }
}

TEST(ProjectThumbnailReader, EveryPrefixOfAFileIsReadSafely)
{
    ProjectFileParts parts;
    parts.thumbnail = jpeg();
    const QByteArray valid = projectFileBytes(parts);
    // Everything after this point, 40 bytes of second thumbnail and documents, may be absent
    // without hiding the first thumbnail. Steps of 7 land several times in that tail, so both
    // outcomes are covered.
    const qint64 thumbnailEnd = 560 + 2 * 80 + parts.maskSet.size() + parts.sloppySet.size() +
                                parts.organizerSet.size() + jpeg().size();
    for (qint64 length = 0; length <= valid.size(); length += 7) {
        const bool found = readProject(valid.left(length)).has_value();
        EXPECT_EQ(found, length >= thumbnailEnd) << length;
    }
}

TEST(ProjectThumbnailReader, RandomBytesNeverCrash)
{
    // The fixed seed repeats the same sequence on each run, so a failing round can be reproduced.
    std::mt19937 random(1234);
    ProjectFileParts parts;
    parts.thumbnail = jpeg();
    const QByteArray valid = projectFileBytes(parts);
    for (int round = 0; round < 400; ++round) {
        QByteArray b = valid;
        // The first 700 bytes hold the header, the whole first entry and part of the second, so
        // the damage hits sizes and hashes rather than picture data. The results are ignored
        // because a damaged file may still be readable.
        for (int flips = 0; flips < 6; ++flips)
            b[int(random() % 700)] = char(random());
        readProject(b);
        ProjectThumbnailReader::firstThumbnailDataFromBytes(b, Container::PageData);
    }
    SUCCEED();
}

TEST(ProjectThumbnailReader, PageDataFiles)
{
    EXPECT_EQ(ProjectThumbnailReader::firstThumbnailDataFromBytes(pageDataFileBytes(jpeg()), Container::PageData),
              jpeg());
    EXPECT_FALSE(ProjectThumbnailReader::firstThumbnailDataFromBytes(pageDataFileBytes(QByteArray()),
                                                                     Container::PageData));
    EXPECT_FALSE(ProjectThumbnailReader::firstThumbnailDataFromBytes(pageDataFileBytes(jpeg(), QByteArray(64, 'f')),
                                                                     Container::PageData));
    // Leaves the full 224-byte header but just 76 bytes of the thumbnail.
    EXPECT_FALSE(ProjectThumbnailReader::firstThumbnailDataFromBytes(pageDataFileBytes(jpeg()).left(300),
                                                                     Container::PageData));
}

TEST(ProjectThumbnailReader, KindsChooseTheLayout)
{
    EXPECT_EQ(ProjectThumbnailReader::containerForKind(7), Container::Project);
    EXPECT_EQ(ProjectThumbnailReader::containerForKind(11), Container::Project);
    EXPECT_EQ(ProjectThumbnailReader::containerForKind(9), Container::PageData);
    EXPECT_FALSE(ProjectThumbnailReader::containerForKind(0));
    EXPECT_FALSE(ProjectThumbnailReader::containerForKind(8));
}

TEST(ProjectThumbnailReader, ThumbnailThatIsNoPictureDecodesToNothing)
{
    TempDir dir;
    ProjectFileParts parts;
    parts.thumbnail = "not a picture at all";
    const QString path = dir.write(QStringLiteral("odd.kvd"), projectFileBytes(parts));
    // The builder stored the right hash for this text, so the data is found; it is the decoding in
    // the next check that gives nothing.
    EXPECT_TRUE(ProjectThumbnailReader::firstThumbnailData(path, Container::Project));
    EXPECT_TRUE(ProjectThumbnailReader::firstThumbnail(path, 7).isNull());
    EXPECT_TRUE(ProjectThumbnailReader::firstThumbnail(dir.file(QStringLiteral("missing.kvd")), 7).isNull());
}

} // namespace
