/*
 * Saves decoration and organizer sets from an engine as XML, reads them back and compares lists,
 * file contents and error texts. AddDecoration fills m_maskList or m_slopyList, a save call turns
 * one list into bytes, and a second engine or a bare reader object takes those bytes, so its lists
 * start out empty. In the round trip the reader gets its save mode, base folder and cache folder
 * before the data. Embedded pictures come back as files under new paths, which is why the tests
 * compare the bytes of the files and not their names.
 */
#include "project/engine/PageDocumentFixtures.h"

#include "project/engine/CKROXmlSlopyBorderData.h"
#include "project/engine/CKROXmlStencilData.h"

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::testing;

namespace {

// The return value of a save is the number of bytes it wrote, and this holds it to the size of the
// buffer. A wrong count fails the test but the bytes are still returned, since EXPECT_EQ does not
// leave the function.
QByteArray saveSet(CProject& engine, bool masks, const QString& materialFolder = QString())
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    const int64_t written = masks ? engine.SaveStencilData(materialFolder, buffer)
                                  : engine.SaveSlopyBorderData(materialFolder, buffer);
    EXPECT_EQ(written, bytes.size());
    return bytes;
}

// Wraps finished XML entries in a root element and passes the text to signedDocument with a
// checksum attribute 64 characters wide, the same width that saved sets have. The entries are
// inserted unescaped and must end with a line feed to keep the closing tag on its own line.
QByteArray setDocument(const char* root, const QByteArray& entries)
{
    return signedDocument("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + QByteArray(root) + " checksum=\"" +
                          QByteArray(64, '0') + "\">\n" + entries + "</" + QByteArray(root) + ">\n");
}

} // namespace

TEST(DecorationSets, EmptyMaskSetIsTheFrameOnly)
{
    CProject engine;
    const QByteArray bytes = saveSet(engine, true);
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 4); // three lines and the empty rest after the last line feed
    EXPECT_EQ(lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_TRUE(lines[1].startsWith("<mask-set checksum=\""));
    // The line is exactly 64 characters longer than the tag with an empty attribute, so the
    // checksum has a fixed width and nothing else stands in the tag.
    EXPECT_EQ(lines[1].size(), QByteArray("<mask-set checksum=\"\">").size() + 64);
    EXPECT_EQ(lines[2], "</mask-set>");
    EXPECT_TRUE(CompareChecksumFromData(bytes.constData(), bytes.size()));
}

// A mask is known by its path, compared without regard to case, together with its template flag.
// Heart.png and heart.PNG share entry 0, and the same path with the flag set becomes entry 1.
TEST(DecorationSets, SamePathAndFlagIsOneEntry)
{
    CProject engine;
    engine.AddDecoration(QStringLiteral("/m/Heart.png"), 1, 0, false);
    engine.AddDecoration(QStringLiteral("/m/heart.PNG"), 1, 0, false);
    engine.AddDecoration(QStringLiteral("/m/heart.png"), 1, 0, true);
    // Only kinds 1 (mask) and 2 (sloppy border) appear in these lists; kind 7 is ignored without
    // an error, so the mask list stays at two.
    engine.AddDecoration(QStringLiteral("/m/other.png"), 7, 0, false);
    ASSERT_EQ(engine.m_maskList.size(), 2u);
    EXPECT_EQ(engine.m_maskList[1]->index, 1);
    EXPECT_TRUE(engine.m_maskList[1]->isTemplate);
    // For sloppy borders the color belongs to the identity as well: a.png with color 1 and with
    // color 2 are two entries, while A.png with color 2 repeats the second.
    engine.AddDecoration(QStringLiteral("/s/a.png"), 2, 1, false);
    engine.AddDecoration(QStringLiteral("/s/a.png"), 2, 2, false);
    engine.AddDecoration(QStringLiteral("/s/A.png"), 2, 2, false);
    EXPECT_EQ(engine.m_slopyList.size(), 2u);
}

TEST(DecorationSets, MasksAndSloppyBordersRoundTripInEverySaveMode)
{
    TempDir dir;
    const QString mask = dir.write(QStringLiteral("m/heart.png"), pageDocPng(1));
    // The sloppy border has no file extension on purpose: its stored name must then be plain
    // Slopy-1, whereas the mask keeps .png.
    const QString sloppy = dir.write(QStringLiteral("s/brush"), pageDocPng(2));
    const QString material = dir.file(QStringLiteral("out/book"));
    for (const int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        CProject writer;
        writer.m_nSaveMode = mode;
        writer.SetTargetPath(dir.file(QStringLiteral("out/book.kvd")));
        writer.AddDecoration(mask, 1, 0, false);
        writer.AddDecoration(sloppy, 2, 0x0C0B0A, false);
        const QByteArray masks = saveSet(writer, true, material);
        const QByteArray sloppies = saveSet(writer, false, material);
        // The color's lowest byte is written first, so 0x0C0B0A becomes the digits 0A0B0C, and
        // reading must turn them round again.
        EXPECT_TRUE(sloppies.contains("color=\"0A0B0C\""));
        if (mode == 1) {
            EXPECT_TRUE(masks.contains("format-type=\"base64\" name=\"Mask-1.png\""));
            EXPECT_TRUE(sloppies.contains("name=\"Slopy-1\""));
        }
        // Mode 3 copies the pictures below the material folder and stores a path relative to the
        // folder of the target file: out/book/Mask/Mask-1.png is recorded as
        // /book/Mask/Mask-1.png. The reader can resolve it only because its base folder is out.
        if (mode == 3) {
            EXPECT_TRUE(masks.contains("value=\"/book/Mask/Mask-1.png\""));
            EXPECT_EQ(TempDir::read(material + QStringLiteral("/Slopy/Slopy-1")), pageDocPng(2));
        }

        // A new cache for every mode, so a picture unpacked in an earlier pass cannot make a later
        // one succeed.
        TempDir cache;
        CProject reader;
        reader.m_nSaveMode = mode;
        reader.m_strBaseFolder = dir.file(QStringLiteral("out"));
        reader.m_strCacheFolder = cache.path();
        // QBuffer takes a non-const pointer; opening it read-only keeps the saved bytes unchanged.
        QBuffer maskBuffer(const_cast<QByteArray*>(&masks));
        maskBuffer.open(QIODevice::ReadOnly);
        ASSERT_TRUE(reader.SetStencilData(maskBuffer, masks.size()));
        QBuffer sloppyBuffer(const_cast<QByteArray*>(&sloppies));
        sloppyBuffer.open(QIODevice::ReadOnly);
        ASSERT_TRUE(reader.SetSlopyBorderData(sloppyBuffer, sloppies.size()));
        ASSERT_EQ(reader.m_maskList.size(), 1u);
        ASSERT_EQ(reader.m_slopyList.size(), 1u);
        EXPECT_EQ(TempDir::read(reader.m_maskList[0]->path), pageDocPng(1));
        EXPECT_EQ(TempDir::read(reader.m_slopyList[0]->path), pageDocPng(2));
        EXPECT_EQ(reader.m_slopyList[0]->color, 0x0C0B0Au);
    }
}

// A mask entry whose data element carries the picture directly is unpacked at format version 11
// but not at 12. At 12 the entry is still listed, with an empty path, so the list size alone does
// not tell whether a picture was found.
TEST(DecorationSets, MaskGenerationsAndInheritedTemplateFlag)
{
    const QByteArray png = pageDocPng(3);
    const QByteArray single = "  <mask index=\"0\">\n    <data format-type=\"base64\" name=\"Mask-1.png\" split-count=\"0\" "
                              "value=\"" + png.toBase64() + "\"/>\n  </mask>\n";
    TempDir cache;
    struct Case {
        uint8_t version;
        bool expectFile;
    };
    for (const Case c : {Case{11, true}, Case{12, false}}) {
        CKROXmlStencilData reader;
        reader.formatVersion = c.version;
        // The data element has no template attribute, so the entry takes this flag from the
        // reader.
        reader.isTemplate = true;
        reader.cacheFolder = cache.path();
        reader.ReadXMLFile(setDocument("mask-set", single));
        ASSERT_EQ(reader.decorations.size(), 1u);
        EXPECT_EQ(!reader.decorations[0]->path.isEmpty(), c.expectFile) << int(c.version);
        if (c.expectFile) {
            EXPECT_EQ(TempDir::read(reader.decorations[0]->path), png);
        }
        EXPECT_TRUE(reader.decorations[0]->isTemplate);
    }
}

// With saveMode at -1 the reader settles the mode itself: a base64 entry sets it to 1, and that
// same entry is already unpacked under the new mode.
TEST(DecorationSets, ASaveModeLeftOpenIsChosenByTheFirstEmbeddedEntry)
{
    const QByteArray png = pageDocPng(4);
    TempDir cache;
    CKROXmlSlopyBorderData reader;
    reader.saveMode = -1;
    reader.cacheFolder = cache.path();
    reader.ReadXMLFile(setDocument("sloppy-border-set",
                                   "  <sloppy-border index=\"0\" color=\"0A0B0C\">\n    <data format-type=\"base64\" "
                                   "name=\"Slopy-1.png\" template=\"false\" value=\"" + png.toBase64() +
                                   "\"/>\n  </sloppy-border>\n"));
    EXPECT_EQ(reader.saveMode, 1);
    ASSERT_EQ(reader.decorations.size(), 1u);
    // The digits 0A0B0C are red 10, green 11 and blue 12, with red in the lowest byte: 10 + 2816 +
    // 786432 = 789258, or 0x0C0B0A.
    EXPECT_EQ(reader.decorations[0]->color, 10u + 11u * 256 + 12u * 65536);
    EXPECT_EQ(TempDir::read(reader.decorations[0]->path), png);
}

TEST(DecorationSets, OrganizerSetWritesNamesAndReadsOnlyPlainFiles)
{
    TempDir dir;
    const QString cached = dir.write(QStringLiteral("cache/a.jpg"), "x");
    CProject writer;
    // Each picture is its original path, its cached file and its rotation. The three cover a
    // cached picture, a name that needs XML escaping and whose file need not exist, and a path
    // that exists but is not a plain file.
    writer.albumOrganizerPictures = {{QStringLiteral("/orig/a.jpg"), cached, 90},
                                     {QStringLiteral("/orig/b&c.jpg"), QString(), 0},
                                     {QStringLiteral("/dev"), QString(), 0}};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    const int64_t written = writer.SaveOrganizerThumnailData(QString(), buffer);
    EXPECT_EQ(written, bytes.size());
    EXPECT_TRUE(bytes.contains("        <data name=\"/orig/b&amp;c.jpg\" rotate=\"0\"/>\n"));
    // Saving left the position at the end of the buffer; without going back the reader would find
    // no bytes.
    buffer.seek(0);
    CProject reader;
    ASSERT_TRUE(reader.SetOrganizerThumbnailData(buffer, bytes.size()));
    ASSERT_EQ(reader.m_organizerList.size(), 3u);
    EXPECT_EQ(reader.m_organizerList[0].cachePath, cached);
    EXPECT_EQ(reader.m_organizerList[0].rotation, 90);
    EXPECT_EQ(reader.m_organizerList[1].originalPath, QStringLiteral("/orig/b&c.jpg"));
    // The entry for /dev keeps its place with an empty path, so the positions of the other
    // pictures do not shift.
    EXPECT_TRUE(reader.m_organizerList[2].originalPath.isEmpty());

    // A template project writes no organizer entries even though it holds the same three pictures.
    CProject templ;
    templ.m_bTemplate = true;
    templ.albumOrganizerPictures = writer.albumOrganizerPictures;
    QByteArray empty;
    QBuffer emptyBuffer(&empty);
    emptyBuffer.open(QIODevice::ReadWrite);
    templ.SaveOrganizerThumnailData(QString(), emptyBuffer);
    EXPECT_FALSE(empty.contains("organizer-thumbnail>"));
}

// A refused set must leave the same error text and an empty mask list whatever the reason for the
// refusal.
TEST(DecorationSets, DamagedOrOversizeSetsAreRefused)
{
    CProject writer;
    TempDir dir;
    writer.AddDecoration(dir.write(QStringLiteral("m.png"), pageDocPng(5)), 1, 0, false);
    QByteArray bytes = saveSet(writer, true);
    struct Case {
        QByteArray data;
        qint64 size;
    };
    QByteArray changed = bytes;
    changed[bytes.size() - 5] = 'X';
    // The size is passed separately from the data, so it can be wrong by itself: one byte too
    // many, negative, or over kMaxSetBytes. In the last case size and data agree but the document
    // stops halfway.
    const Case cases[] = {
        {changed, changed.size()},
        {bytes, bytes.size() + 1},           // more than the file holds
        {bytes, -1},
        {bytes, CProject::kMaxSetBytes + 1},
        {bytes.left(bytes.size() / 2), bytes.size() / 2},
    };
    for (const Case& c : cases) {
        CProject reader;
        QBuffer buffer(const_cast<QByteArray*>(&c.data));
        buffer.open(QIODevice::ReadOnly);
        EXPECT_FALSE(reader.SetStencilData(buffer, c.size)) << c.size;
        EXPECT_EQ(reader.m_strErrorText, QStringLiteral("STR_ERROR_PROJECT_OPEN"));
        EXPECT_TRUE(reader.m_maskList.empty());
    }
}

TEST(DecorationSets, PageDataFormsListOnlyWhatThePageUses)
{
    EveryKindPage fixture;
    CProject engine;
    // This mask takes index 0, so the mask that CollectDecorations adds from the page gets index
    // 1. The page's set must keep that 1 and leave out 0. The number in Mask-1.png, in contrast,
    // counts the masks written.
    engine.AddDecoration(QStringLiteral("/unused/mask.png"), 1, 0, false);
    engine.CollectDecorations(*fixture.page);
    const std::string masks = engine.CreateStencilDataForPageData(QString(), 4, *fixture.page);
    EXPECT_EQ(masks.find("<mask index=\"0\">"), std::string::npos);
    EXPECT_NE(masks.find("      <mask index=\"1\">\n    <data format-type=\"base64\" name=\"Mask-1.png\""),
              std::string::npos);
    // Event 6 refers to the picture by its path and leaves the name empty, where event 4 embeds
    // the bytes.
    const std::string paste = engine.CreateSlopyBorderDataForPageData(QString(), 6, *fixture.page);
    EXPECT_NE(paste.find("format-type=\"filepath\" name=\"\" template=\"false\" value=\"" +
                         fixture.sloppyFile.toStdString() + "\""),
              std::string::npos);
    // Embedding has to read the picture, so once its file is gone the whole result is the error
    // string and not a set with a gap.
    QFile::remove(fixture.maskFile);
    EXPECT_EQ(engine.CreateStencilDataForPageData(QString(), 4, *fixture.page), CProject::strErrorCreateData);
}
