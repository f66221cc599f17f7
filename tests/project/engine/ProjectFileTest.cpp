// The project file: its bytes, reading it back, older versions, and damaged or hostile files.
#include "project/engine/ProjectFileFixture.h"

#include "foundation/codec/KROSha256.h"
#include "foundation/utils/KROUtils.h"
#include "platform/Strings.h"
#include "model/cache/KROOrganizerData.h"
#include "objects/KROBoxObject.h"

#include <algorithm>
#include <map>

using namespace lumora;
using namespace lumora::testing;

namespace {

class ProjectFile : public ProjectFileTestBase {};

QByteArray fieldText(const QByteArray& bytes, qint64 offset)
{
    const QByteArray field = bytes.mid(offset, 64);
    return field.left(field.indexOf('\0') < 0 ? 64 : field.indexOf('\0'));
}

// Byte offsets from the start of the file. setsEnd is both the end of the sets and the start of
// the first thumbnail; the two lists have one entry for each page in the header.
struct Layout {
    qint64 headerSize = 0;
    qint64 setsEnd = 0;
    std::vector<qint64> thumbnailAt, documentAt;
};

// Walks the file with the sizes its header states: header, two or three sets, all thumbnails, then
// all page documents, each part starting where the one before ends. Each 80-byte page entry holds
// the thumbnail size at 0, the document size at 8 and the thumbnail hash at 16. With two pages in
// version 17 the entries lie at 560 and 640 and the first set at 720. The sizes are taken as they
// are, so the file must come from a save or be changed consistently.
Layout layoutOf(const QByteArray& file)
{
    Layout layout;
    const bool organizer = quint8(file[0]) >= 5;
    layout.headerSize = projectHeaderSize(file);
    const qint64 entries = organizer ? 560 : 544;
    qint64 at = layout.headerSize + qint64(getU64(file, 528) + getU64(file, 536) + (organizer ? getU64(file, 544) : 0));
    layout.setsEnd = at;
    const int pages = quint8(file[7]);
    for (int i = 0; i < pages; ++i) {
        layout.thumbnailAt.push_back(at);
        at += qint64(getU64(file, entries + 80 * i));
    }
    // A second loop, because the documents begin only after the last thumbnail.
    for (int i = 0; i < pages; ++i) {
        layout.documentAt.push_back(at);
        at += qint64(getU64(file, entries + 80 * i + 8));
    }
    return layout;
}

// The file of format version 4: no organizer set and no fields at 544 and 552.
QByteArray asVersion4(const QByteArray& file)
{
    const Layout layout = layoutOf(file);
    const qint64 organizerSize = qint64(getU64(file, 544));
    const qint64 organizerAt = layout.headerSize + qint64(getU64(file, 528) + getU64(file, 536));
    QByteArray old = file;
    // The part farther back goes first. Cutting the 16 header bytes before it would move the
    // organizer set forward by 16 and leave organizerAt pointing past its start.
    old.remove(organizerAt, organizerSize);
    // This drops the organizer size and the field at 552, and the page entries slide from 560 down
    // to 544, where layoutOf looks for them below version 5.
    old.remove(544, 16);
    old[0] = char(4);
    // Signed last, because the length of the signed part follows from the version byte: 544
    // instead of 560 bytes before the entries.
    resignProjectHeader(old);
    return old;
}

} // namespace

TEST_F(ProjectFile, HeaderEntriesAndDataLieWhereTheLayoutSays)
{
    fillPages();
    FakeAppServices::shared().displayModeValue = 3;
    FakeAppServices::shared().configuration.insert(9000, 4711);
    album->setItemCode(QVariant(qint64(100212)));
    const QByteArray file = save();
    const size_t pages = album->pageObjects().size();
    ASSERT_GT(file.size(), 560 + 80 * qint64(pages));

    const QByteArray lead = file.left(16);
    // Starting with a byte array makes every + append one byte. The first byte is format version
    // 17, the next six are the lengths of the six strings checked below (6 for FILE-1, then 2, 2,
    // 3, 2 and 4 for sRGB), and the one after them is the page count.
    const QByteArray expectedLead = QByteArray::fromHex("11") + char(6) + char(2) + char(2) + char(3) + char(2) +
                                    char(4) + char(pages) + char(1) + char(7) + char(0) + char(0) + char(2) +
                                    char(1) + char(3) + char(0);
    EXPECT_EQ(lead.toHex(), expectedLead.toHex());
    const char* strings[] = {"FILE-1", "HC", "A4", "P12", "MT", "sRGB"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(fieldText(file, 80 + 64 * i), QByteArray(strings[i])) << i;
        // Everything behind the text must be zero: HC at offset 144 is followed by 62 NUL bytes.
        // fieldText alone would not notice stray bytes there.
        EXPECT_EQ(file.mid(80 + 64 * i + qsizetype(strlen(strings[i])), 64 - qsizetype(strlen(strings[i]))),
                  QByteArray(64 - qsizetype(strlen(strings[i])), '\0'));
    }
    EXPECT_EQ(getI32(file, 464), 4711);
    EXPECT_EQ(getI32(file, 468), 100212);
    EXPECT_EQ(file.mid(472, 3).toHex(), QByteArray("0c0501"));
    EXPECT_EQ(file.mid(475, 53), QByteArray(53, '\0'));
    EXPECT_EQ(getU64(file, 552), 0u);

    // The header checksum: lower-case hex over the header part with the placeholder in place.
    QByteArray header = file.left(560 + 80 * qint64(pages));
    const QByteArray stored = header.mid(16, 64);
    header.replace(16, 64, QByteArray::fromStdString(KROSha256::checksumPlaceholder()));
    EXPECT_EQ(stored, sha256Hex(header));
    EXPECT_EQ(stored, stored.toLower());

    const Layout layout = layoutOf(file);
    EXPECT_EQ(layout.headerSize, 560 + 80 * qint64(pages));
    // The three sets follow the header, each a checksummed document of its own.
    qint64 at = layout.headerSize;
    for (const qint64 offset : {528, 536, 544}) {
        const QByteArray set = file.mid(at, qint64(getU64(file, offset)));
        EXPECT_TRUE(KROSha256::checkXmlSHA256FromData(set.constData(), set.size())) << offset;
        at += set.size();
    }
    for (size_t i = 0; i < pages; ++i) {
        const qint64 entry = 560 + 80 * qint64(i);
        const QByteArray thumbnail = file.mid(layout.thumbnailAt[i], qint64(getU64(file, entry)));
        EXPECT_EQ(file.mid(entry + 16, 64), sha256Hex(thumbnail)) << i;
        const QByteArray document = file.mid(layout.documentAt[i], qint64(getU64(file, entry + 8)));
        EXPECT_TRUE(document.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VuzovOrozMaker version=\"1.0\""));
        EXPECT_TRUE(document.endsWith("</VuzovOrozMaker>\n"));
        EXPECT_TRUE(KROSha256::checkXmlSHA256FromData(document.constData(), document.size())) << i;
        EXPECT_TRUE(document.contains("fileID=\"" + album->pageObjects()[i]->getPageFileId().toUtf8() + "\"")) << i;
    }
    EXPECT_GT(getU64(file, 560), 0u) << "the first page has a thumbnail";
    // The last document ends exactly at the end of the file, so the sizes in the header account
    // for every byte.
    EXPECT_EQ(layout.documentAt.back() + qint64(getU64(file, 560 + 80 * qint64(pages - 1) + 8)), file.size());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(GetUserDirectory(1)) + "/SaveCache.tmp"));
}

TEST_F(ProjectFile, ReadsBackIntoANewAlbum)
{
    fillPages();
    album->setItemCode(QVariant(qint64(100212)));
    FakeAppServices::shared().configuration.insert(9000, 77);
    save(QStringLiteral("a.b.kvd"));
    // What the save left in these two shared places is removed, so the 77 and the HC found after
    // the open can only come from the file.
    FakeAppServices::shared().configuration.clear();
    UserDefaults::standard().remove("BookAttributes");

    CProject engine;
    FakeProjectProgress progress;
    engine.m_pProgress = &progress;
    ASSERT_TRUE(engine.OpenProject(dir.file("a.b.kvd"))) << engine.m_strErrorText.toStdString();
    EXPECT_EQ(engine.m_strProjectName, "a.b");
    EXPECT_EQ(progress.formatVersion, 17);
    EXPECT_EQ(progress.values.back(), 100);
    const std::unique_ptr<KROAlbumObject> read = engine.takeAlbum();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getFileId(), "FILE-1");
    EXPECT_EQ(read->bookItemCode(), 100212);
    EXPECT_EQ(read->getAlbumFilePath(), dir.file("a.b.kvd"));
    EXPECT_EQ(read->saveMode(), 1);
    EXPECT_EQ(UserDefaults::standard().dictionary("BookAttributes").value("BookTypeKey").toString(), "HC");
    EXPECT_EQ(FakeAppServices::shared().configuration.value(9000).toLongLong(), 77);
    EXPECT_EQ(FakeAppServices::shared().configuration.value(9002).toBool(), false);
    ASSERT_EQ(read->pageObjects().size(), album->pageObjects().size());
    const auto first = read->pageObjects()[0]->getObjectArray();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]->objectType(), kObjectTypeRectangle);
    EXPECT_EQ(first[0]->getRect().origin.x, 20000);
    const auto second = read->pageObjects()[1]->getObjectArray();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0]->objectType(), kObjectTypeText);
    EXPECT_TRUE(read->pageObjects()[2]->getObjectArray().empty());
    ASSERT_TRUE(read->pageObjects()[0]->thumbnailData());
    EXPECT_EQ(read->pageObjects()[0]->thumbnailData()->width(), int(read->pageObjects()[0]->getThumbnailSize().width));
}

// Files of older versions, made from a current one by the differences of their layout.
TEST_F(ProjectFile, OlderVersionsReadByTheirOwnRules)
{
    fillPages();
    album->setItemCode(QVariant(qint64(100212)));
    FakeAppServices::shared().configuration.insert(9000, 55);
    const QByteArray current = save();
    struct Case {
        const char* what;
        int version;
        bool layoutV4;
        int byte13;
        qint64 proofId;
        qint64 itemCode;
    };
    // Neighbouring cases straddle the versions at which a field begins to count. The same file
    // gives item code 100212 when byte 0 says 13 and -1 when it says 12; proof id 55 counts at 7
    // and becomes -1 at 6. Only the last case has a different layout; the others differ in the
    // version and byte 13 alone.
    const Case cases[] = {
        {"current with any byte 13", 17, false, 7, 55, 100212},
        {"13: item code kept", 13, false, 1, 55, 100212},
        {"12: no item code", 12, false, 1, 55, -1},
        {"7: proof id kept", 7, false, 1, 55, -1},
        {"6: no proof id", 6, false, 1, -1, -1},
        {"4: no organizer set, entries at 544", 4, true, 1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray file = c.layoutV4 ? asVersion4(current) : current;
        file[0] = char(c.version);
        file[13] = char(c.byte13);
        resignProjectHeader(file);
        if (c.layoutV4) {
            EXPECT_EQ(layoutOf(file).headerSize, 544 + 80 * qint64(quint8(file[7])));
        }
        const QString path = dir.write(QStringLiteral("old%1.kvd").arg(c.version), file);
        // Emptied for each case, so that the proof id checked below was put there by this open:
        // for version 6 it must be -1, not the 55 of an earlier case.
        FakeAppServices::shared().configuration.clear();
        CProject engine;
        ASSERT_TRUE(engine.OpenProject(path)) << engine.m_strErrorText.toStdString();
        EXPECT_EQ(engine.m_nFormatVersion, c.version);
        EXPECT_EQ(engine.m_nSaveMode, 1);
        EXPECT_EQ(engine.curentAlbum()->bookItemCode(), c.itemCode);
        EXPECT_EQ(FakeAppServices::shared().configuration.value(9000).toLongLong(), c.proofId);
        ASSERT_EQ(engine.curentAlbum()->pageObjects()[0]->getObjectArray().size(), 1u);
    }
}

TEST_F(ProjectFile, OldBookCodesAreConvertedAndTheSystemVersionComparedFrom14)
{
    const QByteArray current = save();
    struct Case {
        int version;
        const char* runningMinor;
        bool differs;
    };
    // The saved file carries minor version 5. Running under 6 is a difference for versions 17 and
    // 14, while 13 opens without a warning because the comparison starts at 14.
    for (const Case& c : {Case{17, "5", false}, Case{17, "6", true}, Case{14, "6", true}, Case{13, "6", false}}) {
        SCOPED_TRACE(c.version);
        QByteArray file = current;
        file[0] = char(c.version);
        resignProjectHeader(file);
        FakeAppServices::shared().systemValues["os-version-minor"] = c.runningMinor;
        CProject engine;
        QStringList alerts;
        engine.alertHandler = [&](const QString& key) { alerts << key; };
        ASSERT_TRUE(engine.OpenProject(dir.write("os.kvd", file)));
        EXPECT_EQ(engine.m_bOSDiffer, c.differs);
        EXPECT_EQ(alerts.contains("STR_WARNING_OPEN_DIFFERENT_OS"), c.differs);
    }
}

TEST_F(ProjectFile, WarningsAboutTheBookWaitForItsWindowInsteadOfHoldingTheOpeningUp)
{
    // Without a handler the warning is kept for the shell, which shows it over the book's
    // window: the opening neither waits on a modal box nor shows one before that window.
    QByteArray file = save();
    file[0] = char(17);
    resignProjectHeader(file);
    FakeAppServices::shared().systemValues["os-version-minor"] = "6";
    // The kept messages belong to the process, not to the engine, so whatever an earlier open left
    // is taken out first.
    KROUtils::takeDeferredAlertMessages();
    CProject engine;
    ASSERT_TRUE(engine.OpenProject(dir.write("os-later.kvd", file)));
    ASSERT_TRUE(engine.m_bOSDiffer);
    EXPECT_EQ(KROUtils::takeDeferredAlertMessages(), QStringList{localizedString(QStringLiteral("STR_WARNING_OPEN_DIFFERENT_OS"))});
    EXPECT_TRUE(KROUtils::takeDeferredAlertMessages().isEmpty());
}

TEST_F(ProjectFile, VersionAbove17AndUpperCaseChecksumAreRefused)
{
    const QByteArray current = save();
    // A product other than the HC of the saved file. After each refusal it must still be SC, which
    // shows that a refused open leaves the current product alone.
    UserDefaults::standard().setObject("BookAttributes", QVariantMap{{"BookTypeKey", "SC"}});
    QByteArray newer = current;
    newer[0] = char(18);
    // With a valid checksum the version is the only thing left to refuse, which gives the version
    // error and not the one for a file that is no book.
    resignProjectHeader(newer);
    QByteArray upper = current;
    // Not signed again, as that would write the digest back in lower case.
    upper.replace(16, 64, current.mid(16, 64).toUpper());
    ASSERT_NE(upper, current) << "the digest holds letters";
    struct Case {
        const char* what;
        QByteArray file;
        const char* error;
    };
    // Random bytes that begin with a version above the known ones are no book of a newer version.
    QByteArray random(4096, '\0');
    // A fixed formula, so every run sees the same bytes: 13 at index 0, 151 at index 1. The 200
    // set afterwards is above 17, but with no matching checksum the version is not believed.
    for (qsizetype i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919 + 13) % 251);
    random[0] = char(200);
    for (const Case& c : {Case{"version 18", newer, "STR_ERROR_PROJECT_OPEN_VERSION_ERROR"},
                          Case{"upper-case checksum", upper, "STR_ERROR_PROJECT_OPEN_NOT_A_BOOK"},
                          Case{"random bytes", random, "STR_ERROR_PROJECT_OPEN_NOT_A_BOOK"}}) {
        SCOPED_TRACE(c.what);
        CProject engine;
        EXPECT_FALSE(engine.OpenProject(dir.write("refused.kvd", c.file)));
        EXPECT_EQ(engine.m_strErrorText, c.error);
        EXPECT_FALSE(engine.curentAlbum());
        EXPECT_EQ(UserDefaults::standard().dictionary("BookAttributes").value("BookTypeKey").toString(), "SC");
    }
}

// Sizes and counts come from the file: each is checked against its length before anything of
// that size is read or allocated, whether the header checksum matches or not.
TEST_F(ProjectFile, TruncatedFilesAndHugeSizesFailBeforeAllocating)
{
    fillPages();
    const QByteArray current = save();
    const Layout layout = layoutOf(current);
    std::vector<std::pair<std::string, QByteArray>> cases;
    // The cuts leave nothing at all, end inside the lead bytes, inside the strings, one byte short
    // of the fixed part, one byte short of the page entries, inside the first set, just behind the
    // sets and one byte before the end. From headerSize + 5 on the header is whole and its
    // checksum still matches.
    for (const qint64 cut : {qint64(0), qint64(10), qint64(300), qint64(559), layout.headerSize - 1,
                             layout.headerSize + 5, layout.setsEnd + 3, qint64(current.size()) - 1})
        cases.emplace_back("cut at " + std::to_string(cut), current.left(cut));
    const auto huge = [&](const char* what, qint64 offset, quint64 value) {
        QByteArray file = current;
        putU64(file, offset, value);
        // Signed again so that the checksum passes and only the size check can refuse the file.
        resignProjectHeader(file);
        cases.emplace_back(what, file);
    };
    // 2^63 and all ones turn negative when read as signed numbers (all ones becomes -1), and a
    // negative size would slip through a plain test for being too large.
    huge("mask set of 2^63 bytes", 528, quint64(1) << 63);
    huge("sloppy set beyond the file", 536, quint64(current.size()));
    huge("organizer set of all ones", 544, ~quint64(0));
    huge("thumbnail of 2^62 bytes", 560, quint64(1) << 62);
    huge("page document of all ones", 568, ~quint64(0));
    // This one stays positive as a signed number and overflows only when it is added to the start
    // of the sets, so it has to be compared with the bytes that are left, not summed first.
    huge("sizes that overflow when added", 528, quint64(std::numeric_limits<qint64>::max()) - 10);
    {
        QByteArray file = current;
        file[7] = char(255);
        resignProjectHeader(file);
        cases.emplace_back("255 pages in a short header", file);
    }
    for (const auto& [what, file] : cases) {
        SCOPED_TRACE(what);
        CProject engine;
        EXPECT_FALSE(engine.OpenProject(dir.write("bad.kvd", file)));
        // Without a whole header the file is no book file; a signed header with sizes that do
        // not fit it is a book that cannot be opened.
        const qint64 entrySize = (layout.headerSize - 560) / quint8(current[7]);
        // The length test comes first because an empty or very short file has no byte 7 to read.
        // entrySize comes out as 80; with the cut at headerSize - 1 the header is not whole, with
        // the cut at headerSize + 5 it is.
        const bool headerWhole = file.size() >= 8 && file.size() >= 560 + entrySize * quint8(file[7]);
        EXPECT_EQ(engine.m_strErrorText, headerWhole ? "STR_ERROR_PROJECT_OPEN" : "STR_ERROR_PROJECT_OPEN_NOT_A_BOOK");
        EXPECT_FALSE(engine.curentAlbum());
    }
}

TEST_F(ProjectFile, PageCountZeroAnd255)
{
    fillPages();
    const QByteArray current = save();
    const Layout layout = layoutOf(current);
    const int pages = quint8(current[7]);

    // No pages: the header part ends at 560 and the three sets follow.
    QByteArray none = current.left(560) + current.mid(layout.headerSize, layout.setsEnd - layout.headerSize);
    // The count is changed before signing, since it decides how much is signed: with 0 pages
    // exactly 560 bytes. The thumbnails and documents were left out above because no entry would
    // describe them.
    none[7] = char(0);
    resignProjectHeader(none);
    {
        CProject engine;
        ASSERT_TRUE(engine.OpenProject(dir.write("none.kvd", none))) << engine.m_strErrorText.toStdString();
        EXPECT_GT(engine.curentAlbum()->pageObjects().size(), 0u);
        for (const auto& page : engine.curentAlbum()->pageObjects())
            EXPECT_TRUE(page->getObjectArray().empty());
    }

    // 255 entries: those beyond the book's pages are empty and read over.
    QByteArray full = current.left(layout.headerSize);
    // Sizes of zero and the hash of empty data make an entry that adds no data to the file. With
    // four pages in the book this loop would add 251 of them.
    for (int i = pages; i < 255; ++i) {
        QByteArray entry(80, '\0');
        entry.replace(16, 64, sha256Hex({}));
        full += entry;
    }
    // Everything behind the header moves back as one block. The header holds sizes and no offsets,
    // so apart from the count and the checksum its old part can stay as it is.
    full += current.mid(layout.headerSize);
    full[7] = char(255);
    resignProjectHeader(full);
    CProject engine;
    ASSERT_TRUE(engine.OpenProject(dir.write("full.kvd", full))) << engine.m_strErrorText.toStdString();
    EXPECT_EQ(engine.curentAlbum()->pageObjects()[0]->getObjectArray().size(), 1u);
    EXPECT_EQ(engine.curentAlbum()->pageObjects()[1]->getObjectArray().size(), 1u);
}

// A book that cannot be read whole is a failed open: the album is marked as read in part and
// the user's product is current again, so the open book keeps saving its own product.
TEST_F(ProjectFile, APartlyReadBookIsAFailureAndRestoresTheProduct)
{
    fillPages();
    const QByteArray current = save();
    const Layout layout = layoutOf(current);
    // Different from the HC and A4 in the file, so a product taken over from it and not put back
    // would show.
    const QVariantMap before{{"BookTypeKey", "SC"}, {"SizeKey", "SQ21"}};
    struct Case {
        const char* what;
        qint64 offset;
    };
    // Both offsets lie behind the header, whose checksum therefore stays valid without signing
    // again. Each changed byte is covered by the checksum of its own document or set.
    for (const Case& c : {Case{"changed byte in the second page document", layout.documentAt[1] + 200},
                          Case{"changed byte in the mask set", layout.headerSize + 60}}) {
        SCOPED_TRACE(c.what);
        UserDefaults::standard().setObject("BookAttributes", before);
        UserDefaults::standard().setObject("BookSpecFilePath", "/books/sc_sq21.xml");
        QByteArray file = current;
        file[c.offset] = char(file[c.offset] ^ 0x01);
        CProject engine;
        EXPECT_FALSE(engine.OpenProject(dir.write("damaged.kvd", file)));
        EXPECT_EQ(engine.m_strErrorText, "STR_ERROR_PROJECT_OPEN");
        EXPECT_TRUE(engine.m_bPartiallyRead);
        EXPECT_EQ(UserDefaults::standard().dictionary("BookAttributes"), before);
        EXPECT_EQ(UserDefaults::standard().string("BookSpecFilePath"), "/books/sc_sq21.xml");
    }
}

TEST_F(ProjectFile, AThumbnailWithAWrongHashLeavesThePageItsOwn)
{
    fillPages();
    QByteArray file = save();
    // The first digit of the first page's thumbnail hash. Choosing between a and b makes sure that
    // it really changes.
    file[560 + 16] = file[560 + 16] == 'a' ? 'b' : 'a';
    resignProjectHeader(file);
    CProject engine;
    // The open succeeds and still leaves an error text, and the page's objects are read although
    // its thumbnail does not match. The return value tells success from failure, not the text
    // being empty.
    EXPECT_TRUE(engine.OpenProject(dir.write("thumb.kvd", file)));
    EXPECT_EQ(engine.m_strErrorText, "STR_ERROR_PROJECT_OPEN");
    EXPECT_EQ(engine.curentAlbum()->pageObjects()[0]->getObjectArray().size(), 1u);
}

TEST_F(ProjectFile, PageIdsCompareWithoutRegardToCase)
{
    const QByteArray current = save();
    const Layout layout = layoutOf(current);
    const QByteArray id = album->pageObjects()[0]->getPageFileId().toUtf8();
    ASSERT_NE(id.toUpper(), id);
    const qint64 size = qint64(getU64(current, 568));
    for (const bool sameLetters : {true, false}) {
        SCOPED_TRACE(sameLetters);
        std::string document = current.mid(layout.documentAt[0], size).toStdString();
        const std::string from = "fileID=\"" + id.toStdString() + "\"";
        const size_t at = document.find(from);
        ASSERT_NE(at, std::string::npos);
        std::string other = id.toUpper().toStdString();
        if (!sameLetters)
            other.back() = other.back() == 'X' ? 'Y' : 'X';
        document.replace(at, from.size(), "fileID=\"" + other + "\"");
        // The document carries its own checksum, so it is signed again here; otherwise it would be
        // refused as damaged whatever its id. The id keeps its length, so the size in the page
        // entry still fits, and the header needs no new checksum because that covers no document
        // bytes.
        ASSERT_TRUE(WriteChecksumIntoData(document));
        QByteArray file = current;
        file.replace(layout.documentAt[0], size, QByteArray::fromStdString(document));
        CProject engine;
        EXPECT_EQ(engine.OpenProject(dir.write("case.kvd", file)), sameLetters) << engine.m_strErrorText.toStdString();
    }
}

TEST_F(ProjectFile, StopKeepsTheOldFileAndCancelFails)
{
    const QString path = dir.write("book.kvd", "old contents");
    struct Case {
        const char* what;
        bool stop;
        bool expected;
    };
    // Both end the save early and keep the old file, but a stop returns true and a cancel false.
    for (const Case& c : {Case{"stop", true, true}, Case{"cancel", false, false}}) {
        SCOPED_TRACE(c.what);
        CProject engine;
        FakeProjectProgress progress;
        // State 2 is the answer for a stop. It comes only after more than three progress values,
        // when the save is under way.
        progress.state = [&] { return c.stop && progress.values.size() > 3 ? 2 : 0; };
        progress.cancel = [&] { return !c.stop && progress.values.size() > 3; };
        engine.m_pProgress = &progress;
        engine.m_pAlbum = album.get();
        EXPECT_EQ(engine.SaveProject(path, dir.file("book")), c.expected);
        EXPECT_EQ(TempDir::read(path), QByteArray("old contents"));
        EXPECT_FALSE(QFile::exists(QString::fromStdString(GetUserDirectory(1)) + "/SaveCache.tmp"));
    }
}

TEST_F(ProjectFile, WhatDoesNotFitTheHeaderIsRefusedBeforeWriting)
{
    // The string field has 64 bytes. An id of 64 characters is refused and one of 63 is accepted,
    // which leaves room for a NUL behind the text.
    album->setFileId(QString(64, 'x'));
    CProject engine;
    engine.m_pAlbum = album.get();
    const QString path = dir.file("long.kvd");
    EXPECT_FALSE(engine.SaveProject(path, dir.file("long")));
    EXPECT_EQ(engine.m_strErrorText, "STR_ERROR_PROJECT_SAVE");
    EXPECT_FALSE(QFile::exists(path));
    album->setFileId(QString(63, 'x'));
    EXPECT_TRUE(engine.SaveProject(path, dir.file("long")));
}

TEST_F(ProjectFile, TheIdSetFileGivesTheFileId)
{
    // The name matches the book saved below, idbook.kvd. The file lies in the application's user
    // folder and not in dir, so the test has to remove it itself.
    QFile ids(KROUtilsPaths::appUserRootFolderPath() + "/idbook.idset");
    ASSERT_TRUE(ids.open(QIODevice::WriteOnly));
    ids.write("[IDSET]\nfileid=FROM-IDSET\n");
    ids.close();
    const QByteArray file = save(QStringLiteral("idbook.kvd"));
    ids.remove();
    EXPECT_EQ(fieldText(file, 80), QByteArray("FROM-IDSET"));
    // The length of FROM-IDSET; FILE-1 would give 6.
    EXPECT_EQ(quint8(file[1]), 10);
}

TEST_F(ProjectFile, APagesOrganizerPicturesGoIntoItsDocument)
{
    const QString picture = dir.write("organizer/flower.jpg", markerJpeg(8, 6));
    auto data = std::make_shared<KROOrganizerData>();
    data->setOriginalPath("/home/u/flower.jpg");
    data->setCachePath(picture);
    data->setRotation(90);
    album->pageObjects()[0]->setOrganizerData({data});
    const QByteArray file = save();
    const Layout layout = layoutOf(file);
    const QByteArray first = file.mid(layout.documentAt[0], qint64(getU64(file, 568)));
    EXPECT_TRUE(first.contains("<organizer index=\"0\" format-type=\"base64\" original-path=\"/home/u/flower.jpg\" "
                               "rotate=\"90\""));
    const QByteArray second = file.mid(layout.documentAt[1], qint64(getU64(file, 568 + 80)));
    EXPECT_FALSE(second.contains("<organizer index="));
}

// Linked and copied pictures come back from where the save put them, whatever byte 13 holds.
TEST_F(ProjectFile, LinkedAndCopiedPicturesOpenFromWhereTheyLie)
{
    const QByteArray bytes = markerJpeg(16, 12);
    const QString picture = dir.write("pictures/linked.jpg", bytes);
    auto box = std::make_shared<KROBoxObject>();
    box->setImagePathOriginalPathImageSizeIsEncodingIsLink(picture, picture, gfx::Size{16, 12}, false, true);
    box->setRect(gfx::Rect(10000, 10000, 20000, 15000));
    album->pageObjects()[1]->addObjectNotUpdate(box);
    for (const int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        CProject engine;
        engine.m_pAlbum = album.get();
        engine.m_nSaveMode = mode;
        const QString path = dir.file(QStringLiteral("linked%1.kvd").arg(mode));
        ASSERT_TRUE(engine.SaveProject(path, dir.file(QStringLiteral("linked%1").arg(mode))));
        CProject reader;
        ASSERT_TRUE(reader.OpenProject(path)) << reader.m_strErrorText.toStdString();
        EXPECT_EQ(reader.m_nSaveMode, mode);
        EXPECT_EQ(reader.curentAlbum()->saveMode(), mode);
        const auto objects = reader.curentAlbum()->pageObjects()[1]->getObjectArray();
        ASSERT_EQ(objects.size(), 1u);
        const auto* read = dynamic_cast<const KROBoxObject*>(objects[0]);
        ASSERT_TRUE(read);
        // Only in mode 2 is the picture expected under its old path. In the other modes the path
        // may differ, and the bytes decide.
        if (mode == 2) {
            EXPECT_EQ(read->imagePath(), picture);
        }
        EXPECT_EQ(TempDir::read(read->imagePath()), bytes);
    }
}

namespace {

// A photo-like JPEG of some hundred kilobytes (grain on every pixel) with a red top-left
// quarter, so that its page document runs over several blocks and a turned picture shows.
QByteArray grainyMarkerJpeg(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The generator below stays at zero forever once its state is zero. The added 1 keeps seed 0
    // from starting there; the seed makes the pictures differ from each other.
    quint32 state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // Six bits, so 0 to 63: added to the base colours the channels reach at most 103, 183
            // and 203 and never run over 255. The red limit of 103 is what lets a test tell this
            // area from the red quarter.
            const int grain = int(state & 63);
            row[x] = x < width / 2 && y < height / 2 ? qRgb(255, 0, 0) : qRgb(40 + grain, 120 + grain, 140 + grain);
        }
    }
    return imageio::ImageDestination::encodeJPEG(*gfx::Image::fromQImage(image), {});
}

class ProjectFileAtOnce : public ProjectFileTestBase {
protected:
    // Pictures in boxes on the first four pages; the first picture also stands on the third page,
    // so picture numbers follow the page order.
    void fillPictures()
    {
        for (int i = 0; i < 4; ++i)
            pictures.append(dir.write(QStringLiteral("photos/photo%1.jpg").arg(i), grainyMarkerJpeg(900 + 40 * i, 700, quint32(i))));
        ASSERT_GE(album->pageObjects().size(), 4u);
        const int onPage[][2] = {{0, 0}, {0, 1}, {1, 2}, {2, 0}, {3, 3}};
        for (const auto& [page, picture] : onPage) {
            auto box = std::make_shared<KROBoxObject>();
            box->setImagePathOriginalPathImageSizeIsEncodingIsLink(pictures[picture], pictures[picture],
                                                                   gfx::Size{double(900 + 40 * picture), 700}, false, false);
            box->setRect(gfx::Rect(10000, 10000, 20000, 15000));
            album->pageObjects()[size_t(page)]->addObjectNotUpdate(box);
        }
    }

    // Saves with the pages written at once or one after the other. Without a result pointer a
    // failed save fails the test; with one the caller judges the outcome. In both cases the file
    // at the target is returned, which after a stop or cancel is expected to be the old one.
    QByteArray saveWith(bool atOnce, const QString& name, CProjectProgress* progress = nullptr, bool* result = nullptr)
    {
        CProject engine;
        engine.m_pAlbum = album.get();
        engine.m_bPagesAtOnce = atOnce;
        engine.m_pProgress = progress;
        const bool ok = engine.SaveProject(dir.file(name), dir.file(QStringLiteral("book")));
        if (result)
            *result = ok;
        else
            EXPECT_TRUE(ok) << engine.m_strErrorText.toStdString();
        return TempDir::read(dir.file(name));
    }

    QStringList pictures;
};

} // namespace

TEST_F(ProjectFileAtOnce, PagesWrittenAtOnceAreTheBytesOfOneAfterTheOther)
{
    fillPictures();
    const QByteArray atOnce = saveWith(true, QStringLiteral("at-once.kvd"));
    const QByteArray serial = saveWith(false, QStringLiteral("serial.kvd"));
    ASSERT_GT(atOnce.size(), 1 << 20);
    EXPECT_EQ(atOnce.size(), serial.size());
    EXPECT_EQ(sha256Hex(atOnce), sha256Hex(serial));

    CProject reader;
    reader.m_strCacheFolder = dir.file(QStringLiteral("cache"));
    ASSERT_TRUE(reader.OpenProject(dir.file(QStringLiteral("at-once.kvd")))) << reader.m_strErrorText.toStdString();
    const int expected[][2] = {{0, 0}, {0, 1}, {1, 2}, {2, 0}, {3, 3}};
    // Counts the boxes met on each page. For page 0 the value is 0 and then 1, which picks the
    // second box for the second pair.
    std::map<int, int> seen;
    for (const auto& [page, picture] : expected) {
        SCOPED_TRACE(page);
        const auto objects = reader.curentAlbum()->pageObjects()[size_t(page)]->getObjectArray();
        const int at = seen[page]++;
        ASSERT_GT(objects.size(), size_t(at));
        const auto* box = dynamic_cast<const KROBoxObject*>(objects[size_t(at)]);
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->imagePath().startsWith(dir.file(QStringLiteral("cache"))));
        EXPECT_EQ(TempDir::read(box->imagePath()), TempDir::read(pictures[picture]));
        const QImage decoded(box->imagePath());
        ASSERT_FALSE(decoded.isNull());
        // Pixel 2,2 lies in the red quarter and the last one in the grain, where red is at most
        // 103 before compression. The limits leave room for the loss of JPEG and would be missed
        // if the picture were turned upside down.
        EXPECT_GT(qRed(decoded.pixel(2, 2)), 200);
        EXPECT_LT(qBlue(decoded.pixel(2, 2)), 60);
        EXPECT_LT(qRed(decoded.pixel(decoded.width() - 3, decoded.height() - 3)), 120);
    }
}

TEST_F(ProjectFileAtOnce, AStopOrCancelWhilePagesAreWrittenLeavesNothing)
{
    fillPictures();
    struct Case {
        const char* what;
        bool stop;
        bool expected;
    };
    for (const Case& c : {Case{"stop", true, true}, Case{"cancel", false, false}}) {
        SCOPED_TRACE(c.what);
        const QString path = dir.write(QStringLiteral("book.kvd"), "old contents");
        FakeProjectProgress progress;
        // From the second question once the page documents are under way (the thumbnails end at
        // 30), with the documents part written.
        int asked = 0;
        // A question counts only once the last progress value is 30 or more, as the && chain stops
        // before ++asked until then. The test for an empty list stands first, since back() needs
        // at least one value.
        const auto late = [&] { return !progress.values.empty() && progress.values.back() >= 30 && ++asked > 2; };
        // The test for c.stop stands before late(), so in each case only the answer being tried
        // raises the count.
        progress.state = [&] { return c.stop && late() ? 2 : 0; };
        progress.cancel = [&] { return !c.stop && late(); };
        // Set to the opposite of what is expected, so a result that was never written cannot pass.
        bool result = !c.expected;
        saveWith(true, QStringLiteral("book.kvd"), &progress, &result);
        EXPECT_EQ(result, c.expected);
        EXPECT_GT(asked, 2);
        EXPECT_EQ(TempDir::read(path), QByteArray("old contents"));
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*lumora-tmp*")}, QDir::Files), QStringList());
        // Pages written side by side must not make the progress run backwards; equal values in a
        // row are allowed.
        EXPECT_TRUE(std::is_sorted(progress.values.begin(), progress.values.end()));
        EXPECT_LT(progress.values.back(), 60);
    }
}

// The pictures of a page are decoded while its document streams past, before its checksum is
// known: a document that ends early or does not verify is refused and leaves no picture behind.
TEST_F(ProjectFileAtOnce, ATruncatedOrAlteredPictureStreamIsRefusedAndLeavesNoPicture)
{
    fillPictures();
    const QByteArray current = saveWith(true, QStringLiteral("good.kvd"));
    const Layout layout = layoutOf(current);
    const qint64 size = qint64(getU64(current, 560 + 8));
    const QByteArray document = current.mid(layout.documentAt[0], size);
    const qsizetype piece = document.indexOf("<value_1>");
    ASSERT_GT(piece, 0);
    struct Case {
        const char* what;
        bool cut;
    };
    for (const Case& c : {Case{"cut in the picture and signed again", true}, Case{"a digit changed", false}}) {
        SCOPED_TRACE(c.what);
        std::string changed = document.toStdString();
        if (c.cut) {
            changed.resize(size_t(piece) + 20000);
            // The cut document gets a valid checksum, so it must be refused for ending in the
            // middle of a picture. The other case keeps its length and its old checksum, so there
            // the checksum has to tell.
            ASSERT_TRUE(WriteChecksumIntoData(changed));
        } else {
            char& digit = changed[size_t(piece) + 20000];
            digit = digit == 'A' ? 'B' : 'A';
        }
        QByteArray file = current;
        file.replace(layout.documentAt[0], size, QByteArray::fromStdString(changed));
        // Without the new size the reader would run from the cut document into whatever follows
        // it. The size belongs to the header, which is why the header is signed again.
        putU64(file, 560 + 8, quint64(changed.size()));
        resignProjectHeader(file);
        const QString cache = dir.file(QStringLiteral("cache-%1").arg(c.cut));
        CProject reader;
        reader.m_strCacheFolder = cache;
        EXPECT_FALSE(reader.OpenProject(dir.write(QStringLiteral("damaged.kvd"), file)));
        EXPECT_EQ(reader.m_strErrorText, QStringLiteral("STR_ERROR_PROJECT_OPEN"));
        // Neither the first page's pictures nor those of the pages read beside it stay.
        const QStringList kept = QDir(cache).entryList(QDir::Files);
        EXPECT_TRUE(kept.isEmpty()) << kept.join(QLatin1Char(' ')).toStdString();
    }
}

// A picture whose text fills more than one piece (of LIMIT_NUM x 1024 characters, over ten
// million) streams through the parser and comes back byte for byte.
TEST_F(ProjectFileAtOnce, APictureOfSeveralPiecesComesBackWhole)
{
    // 8388608 bytes become 11184812 characters of base64 text, four for every three bytes, which
    // is more than one piece holds and less than two.
    QByteArray bytes(8 << 20, Qt::Uninitialized);
    quint32 state = 7;
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        // The highest byte is taken because the low bits of such a generator repeat after a short
        // cycle. The result is no real JPEG; only the bytes are compared.
        byte = char(state >> 24);
    }
    const QString picture = dir.write(QStringLiteral("photos/large.jpg"), bytes);
    auto box = std::make_shared<KROBoxObject>();
    box->setImagePathOriginalPathImageSizeIsEncodingIsLink(picture, picture, gfx::Size{4000, 3000}, false, false);
    box->setRect(gfx::Rect(10000, 10000, 20000, 15000));
    album->pageObjects()[1]->addObjectNotUpdate(box);
    const QByteArray file = saveWith(true, QStringLiteral("large.kvd"));
    ASSERT_TRUE(file.contains("split-count=\"2\""));
    CProject reader;
    reader.m_strCacheFolder = dir.file(QStringLiteral("cache"));
    ASSERT_TRUE(reader.OpenProject(dir.file(QStringLiteral("large.kvd")))) << reader.m_strErrorText.toStdString();
    const auto objects = reader.curentAlbum()->pageObjects()[1]->getObjectArray();
    ASSERT_EQ(objects.size(), 1u);
    const auto* read = dynamic_cast<const KROBoxObject*>(objects[0]);
    ASSERT_TRUE(read);
    EXPECT_TRUE(TempDir::read(read->imagePath()) == bytes);
}

TEST_F(ProjectFile, AFinishTheProductDoesNotOfferIsNamedForABookAndReplacedForATemplate)
{
    QByteArray file = save();
    const qint64 finishAt = CProject::kBookStringsOffset + CProject::kBookStringSize * 4;
    ASSERT_EQ(file.mid(finishAt, 2), "MT");
    // ZZ has the length of MT, so the length byte in the lead still fits and nothing moves.
    file.replace(finishAt, 2, "ZZ");
    resignProjectHeader(file);
    struct Case {
        const char* name;
        bool opens;
        const char* finish; // of the product afterwards
    };
    // The bytes are the same both times and only the extension differs. As a book the file is
    // refused and the product keeps MT; as a template it opens with GL in place of the unknown ZZ.
    for (const Case& c : {Case{"unoffered.kvd", false, "MT"}, Case{"unoffered.lortemplate", true, "GL"}}) {
        SCOPED_TRACE(c.name);
        CProject engine;
        EXPECT_EQ(engine.OpenProject(dir.write(QString::fromLatin1(c.name), file)), c.opens);
        if (!c.opens) {
            EXPECT_EQ(engine.m_strErrorText, "STR_ERROR_PROJECT_OPEN_FINISH");
        }
        EXPECT_EQ(UserDefaults::standard().dictionary("BookAttributes").value("FinishKey").toString(), c.finish);
    }
}

// A book's page documents are read while its album, sets and thumbnails are made: a set that
// does not verify, a stop and a cancel, whichever comes while the pictures are being decoded,
// fail the open as before and leave none of the pictures behind.
TEST_F(ProjectFileAtOnce, AnOpenEndedWhileItsDocumentsAreReadLeavesNoPicture)
{
    fillPictures();
    const QByteArray current = saveWith(true, QStringLiteral("good.kvd"));
    const Layout layout = layoutOf(current);
    struct Case {
        const char* what;
        bool damagedSet;
        int32_t state;
        bool cancel;
    };
    for (const Case& c : {Case{"changed byte in the mask set", true, 0, false}, Case{"stop", false, 2, false},
                          Case{"cancel", false, 0, true}}) {
        SCOPED_TRACE(c.what);
        QByteArray file = current;
        if (c.damagedSet)
            file[layout.headerSize + 60] = char(file[layout.headerSize + 60] ^ 0x01);
        const QString cache = dir.file(QStringLiteral("cache-%1").arg(QLatin1String(c.what).left(4)));
        FakeProjectProgress progress;
        // Once the first document is read, so the others are under way.
        progress.state = [&] { return !progress.values.empty() && progress.values.back() > 35 ? c.state : 0; };
        // The state lambda above answers c.state, which is 0 in the other two cases, so each case
        // ends by one cause only. Progress values up to 35 trigger neither answer.
        progress.cancel = [&] { return c.cancel && !progress.values.empty() && progress.values.back() > 35; };
        CProject reader;
        reader.m_strCacheFolder = cache;
        reader.m_pProgress = &progress;
        EXPECT_FALSE(reader.OpenProject(dir.write(QStringLiteral("ended.kvd"), file)));
        EXPECT_TRUE(reader.m_bPartiallyRead);
        if (c.damagedSet || c.cancel)
            EXPECT_EQ(reader.m_strErrorText, QStringLiteral("STR_ERROR_PROJECT_OPEN"));
        const QStringList kept = QDir(cache).entryList(QDir::Files);
        EXPECT_TRUE(kept.isEmpty()) << kept.join(QLatin1Char(' ')).toStdString();
    }
}
