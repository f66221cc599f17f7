// The page-data file: its header, reading it onto chosen pages through the conversion rules,
// tampering, hostile sizes, and pictures carried inside in every save mode.
#include "project/engine/ProjectFileFixture.h"

#include "foundation/utils/KROUtils.h"
#include "objects/KROBoxObject.h"

#include <QBuffer>
#include <QImage>

using namespace lumora;
using namespace lumora::testing;

namespace {

// Exports pages of the base class's album and reads them into a second book made by otherBook, so
// what arrives there can only come from the file. setConversions changes the book definition on
// disk, which later calls of CreateBook would read too; make the books first.
class PageDataFile : public ProjectFileTestBase {
protected:
    // The index of the first page with the layout id.
    qsizetype pageWithId(const KROAlbumObject& book, const char* id) const
    {
        for (size_t i = 0; i < book.pageObjects().size(); ++i)
            if (book.pageObjects()[i]->getPageFileId() == QLatin1String(id))
                return qsizetype(i);
        // Callers must rule out -1 before they use the result as a page index.
        return -1;
    }
    // Event 4 is a normal export and 6 a page copy. The second path passed to SavePageData is the
    // folder for material. The path is returned even when saving failed, because gtest's ASSERT
    // macros cannot be used in a function that returns a value.
    QString exportPage(qsizetype index, int event = 4, const QString& name = QStringLiteral("page.kvp"))
    {
        CProject engine;
        engine.m_pAlbum = album.get();
        const QString path = dir.file(name);
        EXPECT_EQ(engine.SavePageData(path, dir.file("page"), index, event), 1) << engine.m_strErrorText.toStdString();
        return path;
    }
    // The book definition's conversion rules replaced (they are read without a checksum).
    void setConversions(const QByteArray& converts)
    {
        QFile file(root + "/books/hc_a4.xml");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        file.close();
        // The replaced span runs from the opening tag through the closing one, so attributes such
        // as booktype change as well. New text must again contain both tags, or the next call
        // cannot find its span.
        const qsizetype from = text.indexOf("<converts");
        const qsizetype to = text.indexOf("</converts>") + qsizetype(strlen("</converts>"));
        ASSERT_GT(from, 0);
        text.replace(from, to - from, converts);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // Same type, size and page count as the exported book but another file id, so the layouts
    // agree while the book is a different one.
    std::unique_ptr<KROAlbumObject> otherBook()
    {
        return KRONewBookRecord::CreateBook({"FILE-2", "HC", "A4", "P12", "MT", "sRGB"});
    }
};

// Encoding the same color again gives the same bytes, so tests call this a second time for the
// expected content. Different colors tell pictures apart.
QByteArray pngBytes(QColor color)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(color);
    image.setPixelColor(0, 0, Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The header is 224 bytes: version at 0, a flag at 1, zeros from 2, the header's own digest in hex
// at 16, zeros from 80, the thumbnail size as a 64-bit number at 144, zeros from 152 and the
// thumbnail's digest at 160. The thumbnail follows at 224, and the XML document fills the rest.
TEST_F(PageDataFile, HeaderThumbnailAndDocumentLieWhereTheLayoutSays)
{
    fillPages();
    const QByteArray file = TempDir::read(exportPage(0));
    ASSERT_GT(file.size(), 224);
    EXPECT_EQ(quint8(file[0]), 17);
    EXPECT_EQ(quint8(file[1]), 1);
    EXPECT_EQ(file.mid(2, 14), QByteArray(14, '\0'));
    EXPECT_EQ(file.mid(80, 64), QByteArray(64, '\0'));
    EXPECT_EQ(file.mid(152, 8), QByteArray(8, '\0'));
    const qint64 thumbnailSize = qint64(getU64(file, 144));
    ASSERT_GT(thumbnailSize, 0);
    const QByteArray thumbnail = file.mid(224, thumbnailSize);
    // The two bytes that start a JPEG stream.
    EXPECT_TRUE(thumbnail.startsWith("\xff\xd8"));
    EXPECT_EQ(file.mid(160, 64), sha256Hex(thumbnail));
    QByteArray header = file.left(224);
    // A digest cannot cover itself, so it is computed over the header with the placeholder in its
    // field. Any code that changes a header byte has to repeat this step.
    header.replace(16, 64, QByteArray::fromStdString(KROSha256::checksumPlaceholder()));
    EXPECT_EQ(file.mid(16, 64), sha256Hex(header));

    // The document has no length field; it begins where the thumbnail ends and carries a checksum
    // of its own.
    const QByteArray document = file.mid(224 + thumbnailSize);
    EXPECT_TRUE(KROSha256::checkXmlSHA256FromData(document.constData(), document.size()));
    EXPECT_TRUE(document.contains("<book fileID=\"FILE-1\" booktype=\"HC\" size=\"A4\" page=\"P12\""));
    EXPECT_TRUE(document.contains("<sloppy-border-set>"));
    // Inside the document the set has no checksum attribute, unlike a set saved by itself; the
    // document's checksum covers it.
    EXPECT_TRUE(document.contains("<mask-set>"));
    EXPECT_FALSE(document.contains("<organizer-set>"));
    EXPECT_FALSE(document.contains("<proof-set>"));
    EXPECT_TRUE(document.endsWith("  </book>\n</VuzovOrozMaker>\n"));

    // A page copy marks its header and tells the album which page it came from.
    const QByteArray copy = TempDir::read(exportPage(1, 6, QStringLiteral("PageCopy.tmp")));
    EXPECT_EQ(quint8(copy[1]), 0);
    EXPECT_EQ(album->pagecopyFileID(), album->pageObjects()[1]->getPageFileId());
}

TEST_F(PageDataFile, ReadsOntoAPageOfTheSameLayout)
{
    fillPages();
    const QString path = exportPage(0);
    const std::unique_ptr<KROAlbumObject> other = otherBook();
    ASSERT_TRUE(other);
    CProject engine;
    // The engine gets a plain pointer. The book is declared before it and so outlives it.
    engine.m_pAlbum = other.get();
    FakeProjectProgress progress;
    engine.m_pProgress = &progress;
    ASSERT_EQ(engine.LoadPageData(path, {0}, 5), 1) << engine.m_strErrorText.toStdString();
    const auto objects = other->pageObjects()[0]->getObjectArray();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->objectType(), kObjectTypeRectangle);
    // The progress object is told the version from the header's first byte.
    EXPECT_EQ(progress.formatVersion, 17);
    // Only the chosen page receives objects; its neighbour stays empty.
    EXPECT_TRUE(other->pageObjects()[1]->getObjectArray().empty());
}

// A page may go onto another layout when a rule in the book definition allows it, or onto its own
// layout without a rule. Every case loads the same exported hc-inner page and differs only in the
// rules and the target page.
TEST_F(PageDataFile, ConversionRulesAndTheIdentityStep)
{
    fillPages();
    const qsizetype inner = pageWithId(*album, "hc-inner");
    const qsizetype cover = pageWithId(*album, "hc-cover");
    ASSERT_GE(inner, 0);
    ASSERT_GE(cover, 0);
    const QString path = exportPage(1);
    // The rules below name hc-inner, so they mean nothing unless the exported page has this
    // layout.
    ASSERT_EQ(album->pageObjects()[1]->getPageFileId(), "hc-inner");
    const QByteArray head = "<converts><conv>";
    const QByteArray tail = "</conv></converts>";
    struct Case {
        const char* what;
        QByteArray rules;
        qsizetype target;
        bool takes;
    };
    // In the first case from holds a list separated by commas and to matches without regard to
    // case, as HC-COVER reaches hc-cover. A from id, in contrast, must match exactly, so HC-INNER
    // in the last case finds no rule. The switch noconvert is accepted in capitals.
    const Case cases[] = {
        {"a rule maps the layout onto another", head + "<conv-rule from=\"x,hc-inner\" to=\"HC-COVER\"/>" + tail, cover, true},
        {"a rule switched off is passed over", head + "<conv-rule from=\"hc-inner\" to=\"hc-cover\" noconvert=\"TRUE\"/>" + tail,
         cover, false},
        {"the same layout without a rule naming it", head + "<conv-rule from=\"a\" to=\"b\"/>" + tail, inner, true},
        {"a from id compares exactly", head + "<conv-rule from=\"HC-INNER\" to=\"hc-cover\"/>" + tail, cover, false},
    };
    // The books are made first: a changed book definition no longer verifies for a new book.
    std::vector<std::unique_ptr<KROAlbumObject>> books;
    // The loop runs once more than there are cases: the additional book is for the load after the
    // table.
    for (size_t i = 0; i <= std::size(cases); ++i) {
        books.push_back(otherBook());
        ASSERT_TRUE(books.back());
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // The book exists already, so it is loading that has to pick up the new rules.
        setConversions(c.rules);
        CProject engine;
        engine.m_pAlbum = books[i].get();
        EXPECT_EQ(engine.LoadPageData(path, {c.target}, 5), c.takes ? 1 : 0);
        EXPECT_EQ(books[i]->pageObjects()[size_t(c.target)]->getObjectArray().size(), c.takes ? 1u : 0u);
        if (!c.takes) {
            EXPECT_EQ(engine.m_strErrorText, "STR_PAGE_REPLACE_WARNING_LOAD_DATA");
        }
    }
    // This set is for book type SC and has no rules, while the book is HC. Even the inner page,
    // which has the same layout and was accepted above without a matching rule, is refused, and
    // with a different error.
    setConversions("<converts booktype=\"SC\"><conv/></converts>");
    CProject engine;
    engine.m_pAlbum = books.back().get();
    EXPECT_EQ(engine.LoadPageData(path, {inner}, 5), 0);
    EXPECT_EQ(engine.m_strErrorText, "STR_PAGE_REPLACE_WARNING_REPLACE_DISABLE");
}

// One load puts the same page onto three targets, each of which gets its own object.
TEST_F(PageDataFile, ThreeChosenPagesReportTheirProgress)
{
    fillPages();
    const QString path = exportPage(1);
    const std::unique_ptr<KROAlbumObject> other = otherBook();
    std::vector<qsizetype> inners;
    for (size_t i = 0; i < other->pageObjects().size() && inners.size() < 3; ++i)
        if (other->pageObjects()[i]->getPageFileId() == "hc-inner")
            inners.push_back(qsizetype(i));
    ASSERT_EQ(inners.size(), 3u);
    CProject engine;
    engine.m_pAlbum = other.get();
    FakeProjectProgress progress;
    engine.m_pProgress = &progress;
    ASSERT_EQ(engine.LoadPageData(path, inners, 5), 1);
    // The iterator arithmetic below needs at least five values. Earlier ones belong to the reading
    // before and are left out of the comparison.
    ASSERT_GE(progress.values.size(), 5u);
    const std::vector<double> last(progress.values.end() - 5, progress.values.end());
    EXPECT_EQ(last, (std::vector<double>{60, 70, 80, 90, 100}));
    for (const qsizetype index : inners)
        EXPECT_EQ(other->pageObjects()[size_t(index)]->getObjectArray().size(), 1u);
}

// Each altered file is loaded into a new book. It must give the expected error and leave the page
// empty, so nothing may be placed before the file has been accepted.
TEST_F(PageDataFile, TamperingAndHostileSizesFailWithTheLoadWarning)
{
    fillPages();
    const QByteArray file = TempDir::read(exportPage(0));
    const qint64 thumbnailSize = qint64(getU64(file, 144));
    std::vector<std::tuple<std::string, QByteArray, const char*>> cases;
    // The offsets fall into the flag, the zero bytes, the header digest, the size field, the
    // thumbnail digest and the document. The last hits the final letter of the closing tag. Offset
    // 0 is missing because 17 with this bit flipped is 21, a newer version with another error.
    for (const qint64 at : {qint64(1), qint64(5), qint64(20), qint64(100), qint64(150), qint64(170), qint64(223),
                            224 + thumbnailSize + 100, qint64(file.size()) - 3}) {
        QByteArray changed = file;
        changed[at] = char(changed[at] ^ 0x04);
        cases.emplace_back("byte " + std::to_string(at), changed, "STR_PAGE_REPLACE_WARNING_LOAD_DATA");
    }
    // An empty file, two cuts inside the header, the second one byte short of its end, and one in
    // the middle of the thumbnail.
    for (const qint64 cut : {qint64(0), qint64(100), qint64(223), 224 + thumbnailSize / 2})
        cases.emplace_back("cut at " + std::to_string(cut), file.left(cut), "STR_PAGE_REPLACE_WARNING_LOAD_DATA");
    // As a signed number the first size is negative and the second is -1; adding 224 to the second
    // in 64 bits wraps round to 223. The third is 224 more than what is left after the header.
    for (const quint64 size : {quint64(1) << 63, ~quint64(0), quint64(file.size())}) {
        QByteArray huge = file;
        putU64(huge, 144, size);
        QByteArray header = huge.left(224);
        // The header digest is renewed for the false size, so it matches and the refusal has to
        // come from a later check.
        header.replace(16, 64, QByteArray::fromStdString(KROSha256::checksumPlaceholder()));
        huge.replace(16, 64, sha256Hex(header));
        cases.emplace_back("thumbnail size " + std::to_string(size), huge, "STR_PAGE_REPLACE_WARNING_LOAD_DATA");
    }
    QByteArray newer = file;
    // The digest is not renewed here, and still the version error is expected: the version is
    // judged before the checksum. The next case, a file of one byte, shows that it also comes
    // before the length.
    newer[0] = char(18);
    cases.emplace_back("version 18", newer, "STR_ERROR_PAGE_OPEN_VERSION_ERROR");
    cases.emplace_back("version 18 alone", QByteArray(1, char(18)), "STR_ERROR_PAGE_OPEN_VERSION_ERROR");
    for (const auto& [what, bytes, error] : cases) {
        SCOPED_TRACE(what);
        const std::unique_ptr<KROAlbumObject> other = otherBook();
        CProject engine;
        engine.m_pAlbum = other.get();
        EXPECT_EQ(engine.LoadPageData(dir.write("bad.kvp", bytes), {0}, 5), 0);
        EXPECT_EQ(engine.m_strErrorText, error);
        EXPECT_TRUE(other->pageObjects()[0]->getObjectArray().empty());
    }
}

TEST_F(PageDataFile, ChosenPagesMustBeThere)
{
    const QString path = exportPage(0);
    const qsizetype pages = qsizetype(album->pageObjects().size());
    // Each index is valid by itself, but there is one more of them than the book has pages.
    std::vector<qsizetype> tooMany(size_t(pages + 1), 0);
    // No page at all, an index just past the end, a negative one, and too many. All four give the
    // selection error, not the load warning.
    for (const std::vector<qsizetype>& indexes :
         {std::vector<qsizetype>{}, std::vector<qsizetype>{pages}, std::vector<qsizetype>{-1}, tooMany}) {
        CProject engine;
        engine.m_pAlbum = album.get();
        EXPECT_EQ(engine.LoadPageData(path, indexes, 5), 0);
        EXPECT_EQ(engine.m_strErrorText, "STR_PAGE_REPLACE_WARNING_SELECT_PAGE_UNJUST");
    }
}

// A page exported from a book that links or copies its pictures still carries them inside, so
// the file reads on another machine.
TEST_F(PageDataFile, PicturesGoInsideInEverySaveMode)
{
    const QString picture = dir.write("pictures/photo.png", pngBytes(QColor(10, 200, 30)));
    auto box = std::make_shared<KROBoxObject>();
    box->setImagePathOriginalPathImageSizeIsEncodingIsLink(picture, picture, gfx::Size{8, 6}, false, true);
    box->setRect(gfx::Rect(10000, 10000, 20000, 15000));
    album->pageObjects()[1]->addObjectNotUpdate(box);
    for (const int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        album->setSaveMode(mode);
        CProject engine;
        engine.m_pAlbum = album.get();
        // The mode is set on both the album and the engine, so modes 2 and 3 would link or copy
        // pictures if page export did not override them.
        engine.m_nSaveMode = mode;
        const QString path = dir.file(QStringLiteral("mode%1.kvp").arg(mode));
        ASSERT_EQ(engine.SavePageData(path, dir.file(QStringLiteral("mode%1").arg(mode)), 1, 4), 1);
        // Embedding must not leave a trace in the engine: its mode is the same after saving, so a
        // later save of the book still follows it.
        EXPECT_EQ(engine.m_nSaveMode, mode);
        const QByteArray file = TempDir::read(path);
        EXPECT_TRUE(file.contains("format-type=\"base64\""));
        EXPECT_FALSE(file.contains("format-type=\"filepath\""));
        // With the pictures inside, not even an empty material folder may be created.
        EXPECT_FALSE(QDir(dir.file(QStringLiteral("mode%1").arg(mode))).exists());

        album->setSaveMode(1);
        const std::unique_ptr<KROAlbumObject> other = otherBook();
        CProject reader;
        reader.m_pAlbum = other.get();
        // With the original moved away, the picture can only come from the file. It is moved back
        // before any ASSERT can end the test, and the load uses EXPECT so that this happens on
        // failure too; the next mode needs the picture again.
        QFile::rename(picture, picture + ".away");
        EXPECT_EQ(reader.LoadPageData(path, {1}, 5), 1) << reader.m_strErrorText.toStdString();
        QFile::rename(picture + ".away", picture);
        const auto objects = other->pageObjects()[1]->getObjectArray();
        ASSERT_EQ(objects.size(), 1u);
        const auto* read = dynamic_cast<const KROBoxObject*>(objects[0]);
        ASSERT_TRUE(read);
        // The object must point to the unpacked copy, not to the path it had in the exporting
        // book.
        EXPECT_NE(read->imagePath(), picture);
        EXPECT_EQ(TempDir::read(read->imagePath()), pngBytes(QColor(10, 200, 30)));
    }
}

TEST_F(PageDataFile, AStopWhileSavingLeavesNothingBehind)
{
    fillPages();
    CProject engine;
    engine.m_pAlbum = album.get();
    FakeProjectProgress progress;
    int asked = 0;
    // Answers 0 twice and 2, the stop, from the third question on, so saving has begun when it is
    // interrupted.
    progress.state = [&] { return ++asked > 2 ? 2 : 0; };
    engine.m_pProgress = &progress;
    const QString path = dir.file("stopped.kvp");
    // A stopped save also returns 1. The result therefore does not prove that a file exists, and
    // the checks below look for it and for the temporary file.
    EXPECT_EQ(engine.SavePageData(path, dir.file("stopped"), 0, 4), 1);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(GetUserDirectory(1)) + "/SaveCache.tmp"));
}

// A page-data file carries the page's sloppy borders and masks inline, and both come back.
TEST_F(PageDataFile, SloppyBordersAndMasksComeBack)
{
    // Three colors, so a photo, brush or mask in the wrong place shows up in the byte comparison.
    const QString picture = dir.write("pictures/photo.png", pngBytes(QColor(10, 200, 30)));
    const QString brush = dir.write("materials/brush.png", pngBytes(QColor(1, 2, 3)));
    const QString heart = dir.write("materials/heart.png", pngBytes(QColor(4, 5, 6)));
    auto sloppy = std::make_shared<KROBoxObject>();
    sloppy->setImagePathOriginalPathImageSizeIsEncodingIsLink(picture, picture, gfx::Size{8, 6}, false, true);
    sloppy->setRect(gfx::Rect(5000, 5000, 10000, 10000));
    const auto color = ColorRGB::colorRGBWithRed(10, 11, 12);
    // The usable file and the recorded original path are separate arguments, and here they differ:
    // the brush lies in the temporary folder, not in /materials.
    sloppy->setSloppyBorderFull(KROUtils::sloppyBorderBaseImagePath(), brush, QStringLiteral("/materials/brush.png"),
                                color.get(), false, true);
    album->pageObjects()[1]->addObjectNotUpdate(sloppy);
    auto masked = std::make_shared<KROBoxObject>();
    masked->setImagePathOriginalPathImageSizeIsEncodingIsLink(picture, picture, gfx::Size{8, 6}, false, true);
    masked->setRect(gfx::Rect(30000, 5000, 10000, 10000));
    masked->setStencilOriginalPathIsLink(heart, QStringLiteral("/materials/heart.png"), true);
    album->pageObjects()[1]->addObjectNotUpdate(masked);
    const QString path = exportPage(1);

    const std::unique_ptr<KROAlbumObject> other = otherBook();
    CProject engine;
    engine.m_pAlbum = other.get();
    ASSERT_EQ(engine.LoadPageData(path, {1}, 5), 1) << engine.m_strErrorText.toStdString();
    // Objects come back in the order they were added, the sloppy border first and the mask second;
    // the casts below rely on it.
    const auto objects = other->pageObjects()[1]->getObjectArray();
    ASSERT_EQ(objects.size(), 2u);
    const auto* first = dynamic_cast<const KROBoxObject*>(objects[0]);
    const auto* second = dynamic_cast<const KROBoxObject*>(objects[1]);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->isAppliedSloppyBorder());
    EXPECT_EQ(TempDir::read(first->sloppyImagePath()), pngBytes(QColor(1, 2, 3)));
    EXPECT_TRUE(second->isAppliedStencil());
    EXPECT_EQ(TempDir::read(second->stencilImagePath()), pngBytes(QColor(4, 5, 6)));
}
