/*
 * Builds small JPEG and HEIC files from bytes, writes them to a temporary folder and checks which
 * size, resolution, orientation and colour profile CImageInfo reads from their headers. Each test
 * joins builder results into one QByteArray, stores it through TempDir and passes the path to
 * GetInfoByJpeg or GetInfoByHeic, mostly on a fresh CImageInfo so that no field survives from an
 * earlier read. The built files carry no decodable picture, so the expected values rest on header
 * bytes alone. The loops over damaged input check mainly that the call returns and that the
 * remaining fields agree with each other.
 */
#include "output/ImageHeaderFixtures.h"
#include "output/pdf/CImageInfo.h"
#include "output/pdf/CTextInfo.h"
#include "support/MemoryBudget.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace lumora;
using namespace lumora::testing;

namespace {

// Returns by value, so a pointer from c_str() on the result lasts only to the end of the full
// expression. Calls below therefore nest it directly in the argument list.
std::string imagePathOf(const QString& path) { return path.toStdString(); }

// Rewrites one scratch file in place (the malformed-input loops write thousands).
std::string rewriteImageFile(const QString& path, const QByteArray& bytes)
{
    // The destructor closes the file on return, so the bytes are written out before the caller
    // opens the path for reading.
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return imagePathOf(path);
}

// One table row: the first five numbers go into the file, the last three are expected back. Points
// are pixels * 72 / dots per inch, worked out separately for each axis.
struct JpegDensityCase {
    const char* name;
    int unit, densityX, densityY, width, height;
    double widthPoints, heightPoints;
    int dpi;
};

} // namespace

TEST(CImageInfoJpeg, DensityGivesPointsAndResolution)
{
    // Row 1: 3500 * 72 / 350 = 720 points. Unit 2 counts per centimetre, so 100 * 2.54 = 254 dpi
    // and 2540 * 72 / 254 = 720. With unequal densities both sides come to 144 (600 * 72 / 300 and
    // 300 * 72 / 150), while dpi reports the horizontal value. Without a usable density one pixel
    // is one point and dpi is 72; a zero on one axis is enough for that.
    const JpegDensityCase cases[] = {
        {"350 dpi", 1, 350, 350, 3500, 2450, 720.0, 504.0, 350},
        {"unit 0 is no density", 0, 350, 350, 3500, 2450, 3500.0, 2450.0, 72},
        {"dots per centimetre", 2, 100, 100, 2540, 254, 720.0, 72.0, 254},
        {"unequal densities", 1, 300, 150, 600, 300, 144.0, 144.0, 300},
        {"density 0 with unit 1 is no density", 1, 0, 0, 1000, 500, 1000.0, 500.0, 72},
        {"density 0 with unit 2 is no density", 2, 0, 72, 1000, 500, 1000.0, 500.0, 72},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path =
            dir.write("d.jpg", jpegFile({jfifSegment(c.unit, c.densityX, c.densityY), frameSegment(c.width, c.height, 3)}));
        CImageInfo info;
        ASSERT_TRUE(info.GetInfoByJpeg(imagePathOf(path).c_str()));
        EXPECT_TRUE(info.valid);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.components, 3u);
        EXPECT_DOUBLE_EQ(info.widthPoints, c.widthPoints);
        EXPECT_DOUBLE_EQ(info.heightPoints, c.heightPoints);
        EXPECT_EQ(info.dpi, c.dpi);
        EXPECT_STREQ(info.path, imagePathOf(path).c_str());
    }
}

TEST(CImageInfoJpeg, FrameHeaderKindsAndTheLastFrameWins)
{
    TempDir dir;
    // Progressive (C2) and a later frame that overrides an earlier one; DHT (C4) is no frame.
    const QByteArray bytes = jpegFile({frameSegment(10, 20, 1, 0xC2), jpegSegment(0xC4, QByteArray(30, '\0')),
                                       frameSegment(640, 480, 4, 0xC1), jpegSegment(0xFE, "comment")});
    CImageInfo info;
    ASSERT_TRUE(info.GetInfoByJpeg(imagePathOf(dir.write("f.jpg", bytes)).c_str()));
    EXPECT_EQ(info.width, 640);
    EXPECT_EQ(info.height, 480);
    EXPECT_EQ(info.components, 4u);
    // No JFIF segment was written, so the resolution is the default.
    EXPECT_EQ(info.dpi, 72);
}

TEST(CImageInfoJpeg, NotAJpeg)
{
    TempDir dir;
    const QByteArray frame = frameSegment(64, 64, 3);
    // Each row breaks one condition. After 143 zero bytes the second marker byte sits at offset
    // 144, one past what the 142-byte case below still reaches. The scan segment (0xDA) ends the
    // walk, so a frame behind it is not seen. The short frame declares 5 bytes: two for the
    // length, then precision and height, with no room for a width.
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"start marker after 144 bytes", QByteArray(143, '\0') + jpegFile({frame})},
        {"no frame header", jpegFile({jfifSegment(1, 72, 72)})},
        {"frame after the scan", QByteArray("\xFF\xD8", 2) + jpegSegment(0xDA, QByteArray(6, '\0')) + frame},
        {"a PNG", QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(64, '\0')},
        {"frame segment too short", QByteArray("\xFF\xD8\xFF\xC0\x00\x05\x08\x00\x10", 9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CImageInfo info;
        EXPECT_FALSE(info.GetInfoByJpeg(imagePathOf(dir.write("n.jpg", c.bytes)).c_str()));
        EXPECT_FALSE(info.valid);
    }
    CImageInfo missing;
    EXPECT_FALSE(missing.GetInfoByJpeg(imagePathOf(dir.file("missing.jpg")).c_str()));
    // The start marker may follow up to 142 bytes of anything.
    CImageInfo late;
    EXPECT_TRUE(late.GetInfoByJpeg(imagePathOf(dir.write("late.jpg", QByteArray(142, '\0') + jpegFile({frame}))).c_str()));
}

TEST(CImageInfoJpeg, OverlongPathIsRefusedNotCut)
{
    TempDir dir;
    const QString real = dir.write("x.jpg", jpegFile({frameSegment(8, 8, 3)}));
    // The same file named through a path of more than 1,023 bytes ("./" repeated).
    std::string longPath = imagePathOf(dir.path()) + "/";
    // Each "./" adds two bytes without changing the file named, so the path ends at 1,100 bytes or
    // more before the file name is added. The file exists, which means the refusal can only come
    // from the length; cutting the path instead could open some other file.
    while (longPath.size() < 1100)
        longPath += "./";
    longPath += "x.jpg";
    CImageInfo info;
    EXPECT_FALSE(info.GetInfoByJpeg(longPath.c_str()));
    EXPECT_FALSE(info.GetInfoByHeic(longPath.c_str()));
    EXPECT_TRUE(info.GetInfoByJpeg(imagePathOf(real).c_str()));

    CTextInfo text;
    // A refused path must leave the object as it was created, with an empty path and zero size,
    // rather than half filled.
    EXPECT_FALSE(text.SetInfo(longPath.c_str(), 10, 10));
    EXPECT_STREQ(text.path, "");
    EXPECT_EQ(text.width, 0u);
    const std::string bitmap = QDir::tempPath().toStdString() + "/t.bin";
    EXPECT_TRUE(text.SetInfo(bitmap.c_str(), 10, 20));
    EXPECT_STREQ(text.path, bitmap.c_str());
    EXPECT_EQ(text.height, 20u);
}

TEST(CImageInfoJpeg, IccProfileChunks)
{
    const QByteArray rgb = iccProfileBytes("RGB ", 3000);
    const QByteArray grey = iccProfileBytes("GRAY", 600);
    const QList<QByteArray> three = iccChunks(rgb, 3);
    const QByteArray frame3 = frameSegment(100, 50, 3);
    const QByteArray frame1 = frameSegment(10, 10, 1);
    // The kept rows show the rules: sequence numbers rise from 1 without gap or repeat, other
    // segments may lie between chunks, and the profile's colour space fits the frame's component
    // count. The dropped rows each break one rule. For the declared size, 600 bytes of grey plus
    // "extra" hold 605, and the cut one holds 500; both differ from the 600 in the header.
    struct Case {
        const char* name;
        QList<QByteArray> segments;
        uint32_t components;
        QByteArray kept; // empty: the profile is dropped
    } cases[] = {
        {"whole in one chunk", {iccChunks(rgb, 1)[0], frame3}, 3, rgb},
        {"three chunks reassembled", {three[0], three[1], three[2], frame3}, 3, rgb},
        {"chunks between other segments", {three[0], jpegSegment(0xE1, "Exif"), three[1], frame3, three[2]}, 3, rgb},
        {"chunks 2 and 3 swapped", {three[0], three[2], three[1], frame3}, 3, {}},
        {"a chunk before chunk 1", {three[1], three[0], three[2], frame3}, 3, {}},
        {"a chunk missing", {three[0], three[1], frame3}, 3, {}},
        {"a chunk twice", {three[0], three[1], three[1], three[2], frame3}, 3, {}},
        {"CMYK profile in an RGB frame", {iccChunks(iccProfileBytes("CMYK", 600), 1)[0], frame3}, 3, {}},
        {"grey profile in a grey frame", {iccChunks(grey, 1)[0], frame1}, 1, grey},
        {"grey profile in an RGB frame", {iccChunks(grey, 1)[0], frame3}, 3, {}},
        {"Lab profile", {iccChunks(iccProfileBytes("Lab ", 600), 1)[0], frame3}, 3, {}},
        {"no acsp signature", {iccChunks(QByteArray(rgb).replace(36, 4, "xxxx"), 1)[0], frame3}, 3, {}},
        {"data beyond the declared size", {iccChunk(1, 1, grey + "extra"), frame1}, 1, {}},
        {"declared larger than the chunks hold", {iccChunk(1, 1, grey.left(500)), frame1}, 1, {}},
        {"not a profile segment", {jpegSegment(0xE2, QByteArray("MPF\0some other data", 19)), frame3}, 3, {}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CImageInfo info;
        // Whatever happens to the profile, the picture stays read with its frame's count.
        ASSERT_TRUE(info.GetInfoByJpeg(imagePathOf(dir.write("icc.jpg", jpegFile(c.segments))).c_str()));
        EXPECT_EQ(info.components, c.components);
        // The profile is binary and may contain zero bytes, so it is copied by its size. A null
        // pointer becomes an empty array, which equals the empty `kept` of a dropped profile.
        const QByteArray profile = info.iccProfile ? QByteArray(reinterpret_cast<const char*>(info.iccProfile.get()),
                                                                qsizetype(info.iccProfileSize))
                                                   : QByteArray();
        EXPECT_EQ(profile, c.kept);
        EXPECT_EQ(info.iccProfileSize, c.kept.size());
    }
}

TEST(CImageInfoJpeg, DeclaredProfileSizeNeverDecidesMemory)
{
    // Chunk 1 of 255 declares a 16 MB profile; the file holds 2 KB of it.
    QByteArray head = iccProfileBytes("RGB ", 2000);
    // 255 * 65000 = 16,575,000, or 0x00FCEA18. The four bytes below overwrite the true size that
    // iccProfileBytes put at the start, high byte first.
    const uint32_t declared = 255u * 65000u;
    head[0] = char(declared >> 24);
    head[1] = char((declared >> 16) & 0xFF);
    head[2] = char((declared >> 8) & 0xFF);
    head[3] = char(declared & 0xFF);
    // Padding to 65,000 bytes keeps the segment valid: with 14 bytes of chunk header and 2 of
    // length it comes to 65,016, under the 65,535 a segment can declare.
    QByteArray big = head + QByteArray(65000 - head.size(), 'p');
    TempDir dir;
    const std::string path = imagePathOf(dir.write("big.jpg", jpegFile({iccChunk(1, 255, big), frameSegment(20, 10, 3)})));
    // Reserving the declared 16 MB would exceed this 4 MB budget. The read must still succeed,
    // drop the incomplete profile and deliver the frame's width; the check on the largest request
    // also catches a big allocation that was tried and given up.
    const BudgetResult result = runWithinBudget(size_t(4) << 20, [&] {
        CImageInfo info;
        return info.GetInfoByJpeg(path.c_str()) && !info.iccProfile && info.width == 20;
    });
    EXPECT_EQ(result.outcome, BudgetOutcome::True);
    EXPECT_LT(result.largestRequest, size_t(1) << 20);
}

TEST(CImageInfoJpeg, MalformedInputNeverCrashes)
{
    const QByteArray profile = iccProfileBytes("RGB ", 900);
    const QList<QByteArray> chunks = iccChunks(profile, 2);
    const QByteArray full = jpegFile({jfifSegment(1, 300, 300), chunks[0], chunks[1], frameSegment(300, 200, 3)});
    TempDir dir;
    // Every prefix of a good file, and the good file with every byte in turn set to 0xFF or 0x00.
    for (qsizetype cut = 0; cut <= full.size(); ++cut) {
        CImageInfo info;
        info.GetInfoByJpeg(rewriteImageFile(dir.file("cut.jpg"), full.left(cut)).c_str());
        // A picture that was not read must not carry a profile, even if the cut came after both
        // ICC chunks were complete.
        if (!info.valid) {
            EXPECT_EQ(info.iccProfile, nullptr);
        }
    }
    for (qsizetype i = 0; i < full.size(); ++i) {
        QByteArray bad = full;
        // Even offsets become 0x00 and odd ones 0xFF, one byte per round on a fresh copy, so
        // damage never adds up.
        bad[i] = i % 2 ? '\xFF' : '\0';
        CImageInfo info;
        info.GetInfoByJpeg(rewriteImageFile(dir.file("bad.jpg"), bad).c_str());
        // Damage may change the profile's content unnoticed, but a profile that is kept has its
        // full length.
        if (info.iccProfile) {
            EXPECT_EQ(info.iccProfileSize, 900);
        }
    }
    // Segment lengths below their own two bytes end the walk.
    CImageInfo info;
    EXPECT_FALSE(info.GetInfoByJpeg(imagePathOf(dir.write("len.jpg", QByteArray("\xFF\xD8\xFF\xE0\x00\x01", 6))).c_str()));
}

TEST(CImageInfoJpeg, FillBytesAndMarkersWithoutLength)
{
    TempDir dir;
    QByteArray bytes("\xFF\xD8\xFF\xFF\xFF", 5); // fill bytes before the next marker code
    // mid(1) drops the segment's own 0xFF, so its code 0xE0 directly follows the run of three 0xFF
    // bytes.
    bytes += jfifSegment(1, 200, 200).mid(1);
    // If a length were read here, the next two bytes, 0xFF 0xC0, would count as 65,472 and the
    // walk would jump over the frame.
    bytes += QByteArray("\xFF\xD0", 2); // restart marker: no length
    bytes += frameSegment(400, 300, 3);
    bytes += QByteArray("\xFF\xDA\x00\x02\xFF\xD9", 6);
    CImageInfo info;
    ASSERT_TRUE(info.GetInfoByJpeg(imagePathOf(dir.write("fill.jpg", bytes)).c_str()));
    EXPECT_EQ(info.width, 400);
    EXPECT_EQ(info.dpi, 200);
}

TEST(CImageInfoJpeg, RealEncoderOutput)
{
    const QString path = QString::fromUtf8(LUMORA_TEST_DATA_DIR) + QStringLiteral("/output/page1.jpg");
    CImageInfo info;
    ASSERT_TRUE(info.GetInfoByJpeg(imagePathOf(path).c_str()));
    EXPECT_EQ(info.width, 160);
    EXPECT_EQ(info.height, 120);
    EXPECT_EQ(info.components, 3u);
    EXPECT_EQ(info.dpi, 72); // JFIF aspect ratio only
}

TEST(CImageInfoHeic, RotationGivesOrientation)
{
    // One irot step is a quarter turn anticlockwise, which is EXIF orientation 8; two steps give 3
    // and three give 6. With -1 no irot box is written. The value 7 is not reduced to its low two
    // bits, which would yield 3 and orientation 6, but counts as no rotation.
    const struct {
        int quarterTurns;
        int orientation;
    } cases[] = {{-1, 1}, {0, 1}, {1, 8}, {2, 3}, {3, 6}, {7, 1}};
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quarterTurns);
        CImageInfo info;
        ASSERT_TRUE(info.GetInfoByHeic(imagePathOf(dir.write("r.heic", typicalHeic(c.quarterTurns))).c_str()));
        // Width and height are those stored in the file: a quarter turn does not swap them.
        EXPECT_EQ(info.width, 4032);
        EXPECT_EQ(info.height, 3024);
        EXPECT_EQ(info.orientation, c.orientation);
    }
}

TEST(CImageInfoHeic, PrimaryItemDecides)
{
    TempDir dir;
    // The primary item's size is listed first, the thumbnail's after it.
    const QByteArray properties = ispeBox(800, 600) + irotBox(3) + ispeBox(160, 120) + irotBox(0);
    // Item 7 is primary and owns properties 1 and 2 (800 x 600, three turns); item 8 owns 3 and 4.
    // Taking whatever comes last would give 160 x 120 and orientation 1. Version 1 and the wide
    // flag also exercise 32-bit item ids and 16-bit indexes.
    const QByteArray meta = pitmBox(7, 1) + isoBox("iprp", isoBox("ipco", properties) +
                                                              ipmaBox({{7, {1, 2}}, {8, {3, 4}}}, 1, true));
    CImageInfo info;
    ASSERT_TRUE(info.GetInfoByHeic(imagePathOf(dir.write("p.heic", heicFile(meta))).c_str()));
    EXPECT_EQ(info.width, 800);
    EXPECT_EQ(info.height, 600);
    EXPECT_EQ(info.orientation, 6);

    // Without a primary item the values read last stay.
    const QByteArray noPrimary = isoBox("iprp", isoBox("ipco", properties) + ipmaBox({{7, {1, 2}}, {8, {3, 4}}}));
    // This ipma box uses the defaults, 16-bit item ids and 8-bit indexes, so the narrow layout is
    // read as well.
    CImageInfo last;
    ASSERT_TRUE(last.GetInfoByHeic(imagePathOf(dir.write("q.heic", heicFile(noPrimary))).c_str()));
    EXPECT_EQ(last.width, 160);
    EXPECT_EQ(last.orientation, 1);

    // Once a size above 1,024 on both sides was read, later sizes are skipped.
    const QByteArray large = isoBox("iprp", isoBox("ipco", ispeBox(4000, 3000) + ispeBox(100, 100)) + ipmaBox({}));
    // The ipma box here has no entries and the read still succeeds: the box has to be present, as
    // the "meta without ipma" case below shows, but may be empty.
    CImageInfo skipped;
    ASSERT_TRUE(skipped.GetInfoByHeic(imagePathOf(dir.write("s.heic", heicFile(large))).c_str()));
    EXPECT_EQ(skipped.width, 4000);
}

TEST(CImageInfoHeic, MalformedFiles)
{
    TempDir dir;
    const QByteArray good = typicalHeic(1);
    QByteArray backwards = ftypBox();
    putBE32(backwards, 4); // a size pointing back into its own header
    backwards += "free";
    backwards += isoFullBox("meta", 0, 0, QByteArray());
    // In this format a size of 0 means that the box runs to the end of the file, so no meta box
    // can follow it.
    QByteArray zeroBefore = ftypBox();
    putBE32(zeroBefore, 0);
    zeroBefore += "free";
    // A size of 1 announces a 64-bit size after the type. The value built here is the largest
    // signed 64-bit number, so adding any offset to it would overflow.
    QByteArray huge64 = ftypBox();
    putBE32(huge64, 1);
    huge64 += "free";
    putBE32(huge64, 0x7FFFFFFF);
    putBE32(huge64, 0xFFFFFFFF);
    // In the last row the count claims 4,294,967,295 entries, but only three bytes follow: item id
    // 1 and a property count of 2 without its indexes. The loop over entries has to stop at the
    // end of the box, not at the count.
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"first box not ftyp", isoBox("free", QByteArray(8, '\0')) + good},
        {"no meta", ftypBox() + isoBox("mdat", QByteArray(10, '\0'))},
        {"box size pointing back", backwards},
        {"size 0 before meta", zeroBefore},
        {"64-bit size past the end", huge64},
        {"meta without ipma", heicFile(pitmBox(1) + isoBox("iprp", isoBox("ipco", ispeBox(10, 10))))},
        {"ipma count larger than its box", heicFile(isoBox("iprp", isoFullBox("ipma", 0, 0, QByteArray("\xFF\xFF\xFF\xFF\x00\x01\x02", 7))))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CImageInfo info;
        EXPECT_FALSE(info.GetInfoByHeic(imagePathOf(dir.write("m.heic", c.bytes)).c_str()));
    }
    for (qsizetype cut = 0; cut < good.size(); ++cut) {
        CImageInfo info;
        info.GetInfoByHeic(rewriteImageFile(dir.file("cut.heic"), good.left(cut)).c_str());
        // The intact file has one quarter turn, orientation 8. A cut file may give that or the
        // default 1, nothing in between.
        EXPECT_TRUE(info.orientation == 1 || info.orientation == 8);
    }
    for (qsizetype i = 0; i < good.size(); ++i) {
        QByteArray bad = good;
        // There is no expectation on the result, as many of these files remain readable; the loop
        // fails only if a read crashes or hangs.
        bad[i] = char(0xFF);
        CImageInfo info;
        info.GetInfoByHeic(rewriteImageFile(dir.file("bad.heic"), bad).c_str());
    }
}

TEST(CImageInfoHeic, RealEncoderOutput)
{
    // The seed picture of the decoder fuzz target, written by libheif.
    const QString path = QString::fromUtf8(LUMORA_TEST_DATA_DIR) + QStringLiteral("/../../fuzz/corpus/fuzz_image_decode/small.heic");
    // The sample lies outside the test data folder, so a tree without it skips the test instead of
    // failing it.
    if (!QFile::exists(path))
        GTEST_SKIP() << "no sample HEIC";
    CImageInfo info;
    ASSERT_TRUE(info.GetInfoByHeic(imagePathOf(path).c_str()));
    EXPECT_GT(info.width, 0);
    EXPECT_GT(info.height, 0);
}
