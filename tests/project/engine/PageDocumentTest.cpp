/*
 * Checks that a page written as an XML document by one CProject is rebuilt by another, and that
 * damaged, odd or older input is handled in a fixed way. Most tests write a page into memory, or
 * compose a body with pageDocument(), and then load it into an empty page through a fresh reader
 * with its own cache folder. The kind of work in progress is held in CProject::m_nEventType, which
 * all engines share, so it is set around each write and load and put back afterwards. The tests
 * use 2 to save and 3 to load with separate decoration sets, and 4 and 5 when the decorations
 * travel inside the page document. Some tests stop before the page is built and look at the parsed
 * page data instead.
 */
#include "project/engine/PageDocumentFixtures.h"

#include "project/engine/CDocumentSink.h"
#include "project/engine/PageDocumentInput.h"
#include "project/engine/Util.h"
#include "platform/text/Font.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cmath>

using namespace lumora;
using namespace lumora::testing;

namespace {

// Sets the shared event type for one scope. The former value is taken before the new one is stored
// and is put back by the destructor, also when a failed ASSERT leaves the test early, so one test
// cannot change the mode of the next.
struct EngineEvent {
    explicit EngineEvent(int event) : saved(CProject::m_nEventType.load()) { CProject::m_nEventType = event; }
    ~EngineEvent() { CProject::m_nEventType = saved; }
    int saved;
};

// Writes a page into memory and checks that the returned count is the number of bytes that
// arrived. The check does not stop the test, so the caller gets the bytes even when the count is
// off.
QByteArray writeDocument(CProject& engine, const KROPageObject& page, const QString& materialFolder = QString())
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    const qint64 written = engine.WritePageDocument(page, buffer, materialFolder);
    EXPECT_EQ(written, bytes.size());
    return bytes;
}

// Selects a decoration set by number: 0 for stencils, 1 for sloppy borders, other values for
// organizer thumbnails. The thumbnail call takes an empty first argument, so materialFolder has no
// effect there. readSet() uses the same numbers.
QByteArray writeSet(CProject& engine, int which, const QString& materialFolder = QString())
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    const int64_t written = which == 0   ? engine.SaveStencilData(materialFolder, buffer)
                            : which == 1 ? engine.SaveSlopyBorderData(materialFolder, buffer)
                                         : engine.SaveOrganizerThumnailData(QString(), buffer);
    EXPECT_EQ(written, bytes.size());
    return bytes;
}

bool readSet(CProject& engine, int which, const QByteArray& bytes)
{
    // QBuffer accepts only a pointer to a changeable array. The cast is harmless because the
    // buffer is opened for reading only and so never writes to it.
    QBuffer buffer(const_cast<QByteArray*>(&bytes));
    buffer.open(QIODevice::ReadOnly);
    return which == 0   ? engine.SetStencilData(buffer, bytes.size())
           : which == 1 ? engine.SetSlopyBorderData(buffer, bytes.size())
                        : engine.SetOrganizerThumbnailData(buffer, bytes.size());
}

// Picks the page's objects of one class, in page order, so index 0 is the first of that class and
// not the first on the page. The pointers belong to the page and must not outlive it. An
// illustration is not found as a box: the full page yields one illustration and two boxes.
template <typename T>
std::vector<T*> objectsOf(const KROPageObject& page)
{
    std::vector<T*> found;
    for (KROObject* object : page.getObjectArray())
        if (auto* typed = dynamic_cast<T*>(object))
            found.push_back(typed);
    return found;
}

// The document with its fresh parts (checksum, generated board name) made comparable.
QString comparable(QByteArray document)
{
    // Picture data is replaced by a marker too, because the PNG bytes depend on the encoder. The
    // pattern excludes the opening angle bracket, so a match cannot run from one piece into the
    // next, and the piece number is kept so that numbering is still compared.
    QString text = QString::fromUtf8(document);
    text.replace(QRegularExpression(QStringLiteral("checksum=\"[0-9a-f]{64}\"")), QStringLiteral("checksum=\"#\""));
    text.replace(QRegularExpression(QStringLiteral("board-[0-9A-F-]{36}")), QStringLiteral("board-UUID"));
    text.replace(QRegularExpression(QStringLiteral("<value_(\\d+)>[A-Za-z0-9+/=]*</value_")),
                 QStringLiteral("<value_\\1>B64</value_"));
    return text;
}

class PageDocument : public ::testing::Test {
protected:
    // The limit is a file on disk and would outlast the test that wrote it. TearDown also runs
    // after a failed assertion, so the next test starts with no limit file.
    void TearDown() override { clearPieceLimit(); }
};

} // namespace

// The full round trip: two decoration sets and the page are written by one engine and read by
// another, and then nearly every property is compared with the fixture.
TEST_F(PageDocument, EveryKindAndEffectReadsBackEqual)
{
    EveryKindPage fixture;
    CProject writer;
    writer.m_nSaveMode = 1;
    // The decoration lists are prepared first and then filled from the page. The fixture has one
    // stencil and one sloppy border, so each list must end with exactly one entry.
    writer.MakeSlopyStencilArray();
    writer.CollectDecorations(*fixture.page);
    ASSERT_EQ(writer.m_maskList.size(), 1u);
    ASSERT_EQ(writer.m_slopyList.size(), 1u);
    QByteArray document, masks, sloppies;
    {
        // The scope ends before the reader starts, so saving and loading do not run under the same
        // event type.
        EngineEvent event(2);
        masks = writeSet(writer, 0);
        sloppies = writeSet(writer, 1);
        document = writeDocument(writer, *fixture.page);
    }
    ASSERT_TRUE(CompareChecksumFromData(document.constData(), document.size()));
    ASSERT_TRUE(CompareChecksumFromData(masks.constData(), masks.size()));

    TempDir cache;
    CProject reader;
    reader.m_nSaveMode = 1;
    reader.m_strCacheFolder = cache.path();
    // The target needs a fill area of its own, or the colour from the document would have nowhere
    // to go and the colour check below would fail.
    const std::unique_ptr<KROPageObject> built = pageWithFillArea();
    KROPageObject& page = *built;
    {
        EngineEvent event(3);
        // The sets are loaded before the page, because in this mode the page names its mask and
        // border only by index and original path. The picture bytes are in the sets.
        ASSERT_TRUE(readSet(reader, 0, masks));
        ASSERT_TRUE(readSet(reader, 1, sloppies));
        ASSERT_TRUE(reader.LoadPageDocument(document, page));
    }
    EXPECT_EQ(page.getFileId(), fixture.page->getFileId());
    ASSERT_EQ(page.getBackColorArray().size(), 1u);
    EXPECT_TRUE(page.getBackColorArray()[0]->isEqualToColorRGB(ColorRGB(10, 20, 30)));
    // The board gets a new file name when it is written, so it is compared by content and not by
    // path.
    EXPECT_EQ(TempDir::read(page.getBoardPath()), TempDir::read(fixture.boardFile));
    // Loading sets many properties, yet the page must not count as edited afterwards.
    EXPECT_FALSE(page.isEdited());
    ASSERT_EQ(page.getObjectArray().size(), fixture.page->getObjectArray().size());
    for (size_t i = 0; i < page.getObjectArray().size(); ++i)
        EXPECT_EQ(page.getObjectArray()[i]->objectType(), fixture.page->getObjectArray()[i]->objectType()) << i;

    const auto illusts = objectsOf<LORIllustObject>(page);
    ASSERT_EQ(illusts.size(), 1u);
    const LORIllustObject& illust = *illusts[0];
    EXPECT_EQ(TempDir::read(illust.imagePath()), TempDir::read(fixture.illustPicture));
    // The restored picture is a new file in the reader's cache and not the fixture's file, which
    // proves that the bytes came out of the document.
    EXPECT_TRUE(illust.imagePath().startsWith(cache.path()));
    EXPECT_TRUE(illust.imagePath().endsWith(QStringLiteral(".png")));
    EXPECT_EQ(illust.imageOriginalPath(), QStringLiteral("/home/u/flower.png"));
    EXPECT_EQ(illust.getRect().origin.x, 1000);
    EXPECT_EQ(illust.getRect().size.width, 30001);
    // Angles are written with one decimal, so 15.25 comes back as 15.2.
    EXPECT_FLOAT_EQ(float(illust.rotateDegree()), 15.2f);
    EXPECT_EQ(illust.imageEffect()->isEnableDropShadow, 1);
    EXPECT_EQ(illust.imageEffect()->dropShadowSize, 120);
    EXPECT_EQ(illust.imageEffect()->dropShadowRange, 30);
    EXPECT_EQ(illust.imageEffect()->dropShadowAlpha, 70);
    EXPECT_EQ(illust.imageEffect()->dropShadowSpread, 8);
    EXPECT_EQ(illust.imageEffect()->dropShadowAngles, 45);

    const auto boxes = objectsOf<KROBoxObject>(page);
    ASSERT_EQ(boxes.size(), 2u);
    const KROBoxObject& box = *boxes[0];
    EXPECT_EQ(TempDir::read(box.imagePath()), TempDir::read(fixture.boxPicture));
    EXPECT_EQ(box.imageSizeReal().width, 9);
    EXPECT_EQ(box.imageSizeReal().height, 5);
    EXPECT_TRUE(box.isFixed());
    const KROBoxObject& source = *fixture.box;
    // Guards the comparisons below: if the box had limited the offset to zero, comparing zero with
    // zero would prove nothing.
    EXPECT_NE(source.imageOffsetInBox().y, 0);
    // The expected value comes from the source object and not from the fixture's numbers, because
    // a box may limit the offset it is given.
    EXPECT_EQ(box.imageOffsetInBox().x, std::trunc(source.imageOffsetInBox().x));
    EXPECT_EQ(box.imageOffsetInBox().y, std::trunc(source.imageOffsetInBox().y));
    // Zoom is written with three decimals, so it can be off by up to half of the last one, 0.0005.
    EXPECT_NEAR(box.imageZoomingInBox(), source.imageZoomingInBox(), 0.0005);
    EXPECT_DOUBLE_EQ(box.imageRotationDegreeInBox(), 90);
    EXPECT_EQ(box.offsetRotateDegree(), 90);
    ASSERT_TRUE(box.isAppliedStencil());
    EXPECT_EQ(TempDir::read(box.stencilImagePath()), TempDir::read(fixture.maskFile));
    EXPECT_EQ(box.stencilImageOriginalPath(), QStringLiteral("/materials/heart.png"));
    const ImageEffect& e = *box.imageEffect();
    EXPECT_EQ(e.isEnableTone, 1);
    // The document uses other names for some of these fields: toneColorTone is written as hue,
    // toneColorColor as saturation and toneColorBright as luminance. The differing values -20, 30
    // and 40 make a mixed-up pair fail.
    EXPECT_EQ(e.toneColorExposure, 10);
    EXPECT_DOUBLE_EQ(e.toneColorGamma, 1.5);
    EXPECT_EQ(e.toneColorTone, -20);
    EXPECT_EQ(e.toneColorColor, 30);
    EXPECT_EQ(e.toneColorBright, 40);
    EXPECT_EQ(e.toneColorContrust, -50);
    EXPECT_EQ(e.toneColorSharpe, 60);
    EXPECT_TRUE(e.toneColorUnify);
    EXPECT_EQ(e.channelmixer().channelmixerRedR, 80);
    EXPECT_EQ(e.channelmixer().channelmixerGrayB, 20);
    EXPECT_TRUE(e.channelmixer().channelmixerMonochrome);
    EXPECT_EQ(e.isEnableOverlay, 1);
    EXPECT_EQ(e.overlayColor, (RGBColor{1, 2, 3}));
    EXPECT_EQ(e.overlayApplyRate, 40);
    EXPECT_TRUE(e.overlayIsGradation);
    EXPECT_EQ(e.overlayAngles, 90);
    EXPECT_EQ(e.overlayGradationRate, 60);
    EXPECT_EQ(e.overlayFadeinRate, 10);
    EXPECT_EQ(e.isEnableInvisible, 1);
    EXPECT_EQ(e.invisibleApplyRate, 30);
    EXPECT_FALSE(e.invisibleIsGradation);
    EXPECT_EQ(e.invisibleAngles, -90);
    EXPECT_EQ(e.invisibleGradationRate, 70);
    EXPECT_EQ(e.invisibleFadeinRate, 80);
    // The box never had a shadow, so switching on the other effects must not switch this one on.
    EXPECT_EQ(e.isEnableDropShadow, 0);

    // The sloppy border comes back with its colour.
    const KROBoxObject& sloppy = *boxes[1];
    EXPECT_FALSE(sloppy.isFixed());
    ASSERT_TRUE(sloppy.isAppliedSloppyBorder());
    EXPECT_EQ(TempDir::read(sloppy.sloppyImagePath()), TempDir::read(fixture.sloppyFile));
    ASSERT_TRUE(sloppy.sloppyColor());
    EXPECT_TRUE(sloppy.sloppyColor()->isEqualToColorRGB(ColorRGB(10, 11, 12)));
    EXPECT_EQ(sloppy.sloppyImageOriginalPath(), QStringLiteral("/materials/brush.png"));

    const auto lines = objectsOf<KROLineObject>(page);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->getStartPoint().x, 1000);
    EXPECT_EQ(lines[0]->getEndPoint().x, 11000);
    EXPECT_EQ(lines[0]->getEndPoint().y, 6000);
    EXPECT_EQ(lines[0]->lineWidth(), 3);
    ASSERT_TRUE(lines[0]->lineColorRGB());
    EXPECT_TRUE(lines[0]->lineColorRGB()->isEqualToColorRGB(ColorRGB(0, 128, 255)));

    const auto shapes = objectsOf<KROShapeObject>(page);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0]->objectType(), kObjectTypeRectangle);
    EXPECT_DOUBLE_EQ(shapes[0]->rotateDegree(), 30);
    EXPECT_TRUE(shapes[0]->shapeColorRGB()->isEqualToColorRGB(ColorRGB(255, 0, 0)));
    EXPECT_EQ(shapes[0]->imageEffect()->isEnableKeyLine, 1);
    EXPECT_EQ(shapes[0]->imageEffect()->keylineColor, (RGBColor{200, 100, 50}));
    EXPECT_EQ(shapes[0]->imageEffect()->keyLineWidth, 12);
    EXPECT_EQ(shapes[1]->objectType(), kObjectTypeEllipse);
    EXPECT_TRUE(shapes[1]->isAutoEliminate());
    EXPECT_TRUE(shapes[1]->isLocked());

    const auto texts = objectsOf<KROTextObject>(page);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text(), EveryKindPage::textValue());
    EXPECT_EQ(texts[0]->fontFamily(), QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(texts[0]->isBold());
    EXPECT_FALSE(texts[0]->isItalic());
    EXPECT_TRUE(texts[0]->isUnderLine());
    EXPECT_EQ(texts[0]->align(), 2);
    EXPECT_EQ(texts[0]->kerning(), 2);
    EXPECT_TRUE(texts[0]->textColorRGB().isEqualToColorRGB(ColorRGB(0, 0, 255)));
    // The fixture's font was found, so the reader has no reason to warn. This needs DejaVu Sans on
    // the machine that runs the test.
    EXPECT_FALSE(reader.m_bFontAlert);
    // A page comes back with nothing selected: the view shows handles of selected objects only.
    for (KROObject* object : page.getObjectArray())
        EXPECT_FALSE(object->isSelected()) << object->objectType();

    ASSERT_EQ(page.guideLineHCount(), 1);
    EXPECT_EQ(page.guideLineHAt(0), 1234);
    ASSERT_EQ(page.guideLineVCount(), 1);
    EXPECT_EQ(page.guideLineVAt(0), 5678);

    ASSERT_EQ(page.groupObjects().size(), 1u);
    const std::vector<KROObject*> members = page.groupObjects()[0]->allObjects();
    ASSERT_EQ(members.size(), 2u);
    // The members keep their order in the group, and they are the rebuilt objects of this page,
    // looked up through the indexes 3 and 5.
    EXPECT_EQ(members[0]->objectType(), kObjectTypeLine);
    EXPECT_EQ(members[1]->objectType(), kObjectTypeEllipse);
}

// Pins the exact text of the document, including indentation, attribute order and number formats,
// which a round trip cannot see because writer and reader could change together. A wanted change
// of the format has to be made in the expected text as well.
TEST_F(PageDocument, WriterTextIsStable)
{
    EveryKindPage fixture;
    CProject writer;
    writer.m_nSaveMode = 1;
    writer.CollectDecorations(*fixture.page);
    EngineEvent event(2);
    const QString text = comparable(writeDocument(writer, *fixture.page));
    // The set of elements depends on the kind of object: a line and a text have no effect element,
    // and shapes have one without tone and overlay. Pictures carry all the effects. The raw string
    // has its own end mark, so quotes need no escaping, and its lines start at the margin because
    // leading spaces count.
    const QString golden = QStringLiteral(R"GOLDEN(<?xml version="1.0" encoding="UTF-8"?>
<VuzovOrozMaker version="1.0" checksum="#">
  <page pageID="page-1 &quot;A&quot;" fileID="L01">
    <whitebase>
      <board original-path="board-UUID.png" split-count="1">
<value_1>B64</value_1>
      </board>
      <fill-area index="0" bkcolor="0A141E"/>
    </whitebase>
    <object-set>
      <object index="0" autoremove="false" type="illust" left="1000" top="2000" right="31001" bottom="42001" rotate="15.2" lock="false">
        <data format-type="base64" original-path="/home/u/flower.png" name="P01-1.png" split-count="1" template="false" width="6" height="4">
<value_1>B64</value_1>
        </data>
        <locate X="0" Y="0" rotate="0.0" movable="true" magnification="0.0" top="0.0"/>
        <color></color>
        <reverse horizontal="false" vertical="false"/>
        <effect>
          <dropshadow enable="true" size="120" length="30" transparency="70" diffusion="8" rotate="45"/>
          <keyline enable="false" color="000000" width="6"/>
          <tone enable="false">
            <color exposure="0" saturation="0" contrast="0" sharpness="0" gamma="1.00" luminance="0" hue="0" union="false"/>
            <channelmixer monochrome="false">
              <red r="100" g="0" b="0"/>
              <green r="0" g="100" b="0"/>
              <blue r="0" g="0" b="100"/>
              <gray r="33" g="33" b="33"/>
            </channelmixer>
          </tone>
          <overlay enable="false" color="000000" application="50">
            <gradation enable="false" angle="-45" application="100" fade-in="0"/>
          </overlay>
          <transparency enable="false" application="50">
            <gradation enable="false" angle="-45" application="100" fade-in="100"/>
          </transparency>
        </effect>
      </object>
      <object index="1" autoremove="false" type="image" left="50000" top="60000" right="70000" bottom="70000" rotate="0.0" lock="false">
        <data format-type="base64" original-path="/home/u/beach.png" name="P01-2.png" split-count="1" template="false" width="9" height="5">
<value_1>B64</value_1>
        </data>
        <locate X="150" Y="-250" rotate="90.0" movable="false" magnification="2.500" top="90.0"/>
        <reverse horizontal="false" vertical="false"/>
        <mask index="0" original-path="/materials/heart.png"/>
        <effect>
          <dropshadow enable="false" size="100" length="10" transparency="50" diffusion="5" rotate="-45"/>
          <keyline enable="false" color="000000" width="6"/>
          <tone enable="true">
            <color exposure="10" saturation="30" contrast="-50" sharpness="60" gamma="1.50" luminance="40" hue="-20" union="true"/>
            <channelmixer monochrome="true">
              <red r="80" g="0" b="0"/>
              <green r="0" g="100" b="0"/>
              <blue r="0" g="0" b="100"/>
              <gray r="33" g="33" b="20"/>
            </channelmixer>
          </tone>
          <overlay enable="true" color="010203" application="40">
            <gradation enable="true" angle="90" application="60" fade-in="10"/>
          </overlay>
          <transparency enable="true" application="30">
            <gradation enable="false" angle="-90" application="70" fade-in="80"/>
          </transparency>
        </effect>
      </object>
      <object index="2" autoremove="false" type="image" left="5000" top="5000" right="15000" bottom="15000" rotate="0.0" lock="false">
        <data format-type="base64" original-path="/home/u/noext" name="P01-3" split-count="1" template="false" width="6" height="4">
<value_1>B64</value_1>
        </data>
        <locate X="0" Y="0" rotate="0.0" movable="true" magnification="1.000" top="0.0"/>
        <reverse horizontal="false" vertical="false"/>
        <sloppy-border index="0" original-path="/materials/brush.png"/>
        <effect>
          <dropshadow enable="false" size="100" length="10" transparency="50" diffusion="5" rotate="-45"/>
          <keyline enable="false" color="000000" width="6"/>
          <tone enable="false">
            <color exposure="0" saturation="0" contrast="0" sharpness="0" gamma="1.00" luminance="0" hue="0" union="false"/>
            <channelmixer monochrome="false">
              <red r="100" g="0" b="0"/>
              <green r="0" g="100" b="0"/>
              <blue r="0" g="0" b="100"/>
              <gray r="33" g="33" b="33"/>
            </channelmixer>
          </tone>
          <overlay enable="false" color="000000" application="50">
            <gradation enable="false" angle="-45" application="100" fade-in="0"/>
          </overlay>
          <transparency enable="false" application="50">
            <gradation enable="false" angle="-45" application="100" fade-in="100"/>
          </transparency>
        </effect>
      </object>
      <object index="3" autoremove="false" type="line" left="1000" top="1000" right="11000" bottom="6000" rotate="0.0" lock="false">
        <line beginx="1000" beginy="1000" endx="11000" endy="6000" width="3"/>
        <color>0080FF</color>
        <reverse horizontal="false" vertical="false"/>
      </object>
      <object index="4" autoremove="false" type="rectangle" left="20000" top="20000" right="28000" bottom="24000" rotate="30.0" lock="false">
        <color>FF0000</color>
        <reverse horizontal="false" vertical="false"/>
        <effect>
          <dropshadow enable="false" size="100" length="10" transparency="50" diffusion="5" rotate="-45"/>
          <keyline enable="true" color="C86432" width="12"/>
          <transparency enable="false" application="50">
            <gradation enable="false" angle="-45" application="100" fade-in="100"/>
          </transparency>
        </effect>
      </object>
      <object index="5" autoremove="true" type="ellipse" left="30000" top="30000" right="35000" bottom="35000" rotate="0.0" lock="true">
        <color>00FF00</color>
        <reverse horizontal="false" vertical="false"/>
        <effect>
          <dropshadow enable="false" size="100" length="10" transparency="50" diffusion="5" rotate="-45"/>
          <keyline enable="false" color="000000" width="6"/>
          <transparency enable="false" application="50">
            <gradation enable="false" angle="-45" application="100" fade-in="100"/>
          </transparency>
        </effect>
      </object>
      <object index="6" autoremove="false" type="text" left="0" top="0" right="0" bottom="0" rotate="0.0" lock="false">
        <text>Tom &amp; &quot;Jerry&quot; &lt;it&apos;s&gt;
second line</text>
        <font name="DejaVu Sans" size="25" bold="true" italic="false" underline="true"/>
        <color>0000FF</color>
        <kerning>2</kerning>
        <texttype>horizontal</texttype>
        <textmode>right</textmode>
        <reverse horizontal="false" vertical="false"/>
      </object>
    </object-set>
    <organizer-set>
    </organizer-set>
    <guideline-set>
      <guideline type="horizontal" locate="1234"/>
      <guideline type="vertical" locate="5678"/>
    </guideline-set>
    <proof-set>
      <proof update="true" proof-num="0" proof-time="" option="0"/>
    </proof-set>
    <group-set>
      <group rotate="0.0" object-array="3,5" left="1000" top="1000" right="35000" bottom="35000"/>
    </group-set>
  </page>
</VuzovOrozMaker>
)GOLDEN");
    // Compared as std::string so that a failure prints readable text and shows the differing
    // lines.
    EXPECT_EQ(text.toStdString(), golden.toStdString());
}

// A limit of 1 means 1024 characters to a piece. The test checks the pieces in the text first and
// then that the reader joins them back into the same bytes.
TEST_F(PageDocument, PiecesAreCutAtTheLimit)
{
    setPieceLimit(1);
    TempDir dir;
    QByteArray bytes(2000, '\0');
    // The bytes run through all 256 values and do not form a real JPEG. They have to come back
    // unchanged anyway, so the picture must be carried as plain data and not decoded and encoded
    // again.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    const QString picture = dir.write(QStringLiteral("p.jpg"), bytes);
    KROPageObject page;
    page.setIOFileName(QStringLiteral("IO"));
    auto box = std::make_shared<KROBoxObject>();
    box->setImagePathOriginalPathImageSizeIsEncodingIsLink(picture, picture, gfx::Size{1, 1}, false, true);
    page.addObjectNotUpdate(box);
    CProject writer;
    EngineEvent event(2);
    const QByteArray document = writeDocument(writer, page);
    // 2000 bytes are 2668 characters: two whole pieces of 1024 and the rest.
    EXPECT_TRUE(document.contains("split-count=\"3\""));
    // The back reference demands that the closing tag has the same number as the opening one. A
    // mismatched pair would be missing from the lengths.
    const QRegularExpression piece(QStringLiteral("<value_(\\d)>([^<]*)</value_\\1>"));
    std::vector<qsizetype> lengths;
    for (auto it = piece.globalMatch(QString::fromUtf8(document)); it.hasNext();)
        lengths.push_back(it.next().captured(2).size());
    // 2000 bytes make 667 groups of three, the last one padded, and 667 * 4 = 2668 characters.
    // After two pieces, 2668 - 2048 = 620 are left.
    EXPECT_EQ(lengths, (std::vector<qsizetype>{1024, 1024, 620}));
    EXPECT_TRUE(document.contains("name=\"IO-1.jpg\""));

    TempDir cache;
    CProject reader;
    reader.m_strCacheFolder = cache.path();
    KROPageObject back;
    // Changes the event type directly instead of opening a scope. The object above still holds the
    // value from before the test and puts it back at the end.
    CProject::m_nEventType = 3;
    ASSERT_TRUE(reader.LoadPageDocument(document, back));
    const auto boxes = objectsOf<KROBoxObject>(back);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(TempDir::read(boxes[0]->imagePath()), bytes);
}

TEST_F(PageDocument, AChangedByteFailsTheChecksumAndLeavesThePage)
{
    EveryKindPage fixture;
    CProject writer;
    QByteArray document;
    {
        EngineEvent event(2);
        document = writeDocument(writer, *fixture.page);
    }
    // The three places lie in the XML declaration, in the text content and in the closing root
    // tag, so the checksum has to cover the document from start to end. The tag is 6 characters
    // long, so adding 7 reaches the second letter of the content, the o of Tom.
    for (const qsizetype at : {qsizetype(10), document.indexOf("<text>") + 7, document.size() - 3}) {
        QByteArray changed = document;
        // Flipping the lowest bit always gives a different byte; here o becomes n. In the text
        // content the document stays well-formed, so only the checksum can notice the change.
        changed[at] = char(changed[at] ^ 0x01);
        CProject reader;
        KROPageObject page;
        EngineEvent event(3);
        EXPECT_FALSE(reader.LoadPageDocument(changed, page)) << at;
        // The checksum is tested before anything is built, so a refused document leaves no objects
        // on the page.
        EXPECT_TRUE(page.getObjectArray().empty());
    }
}

// First cuts a good document at many places, then loads one whose numbers are absurd. Both must
// end with a usable page.
TEST_F(PageDocument, TruncatedAndHostileDocumentsEndCleanly)
{
    EveryKindPage fixture;
    CProject writer;
    QByteArray document;
    {
        EngineEvent event(2);
        document = writeDocument(writer, *fixture.page);
    }
    TempDir cache;
    // Stays in force to the end of the test and so covers the cut documents as well as the
    // composed one.
    EngineEvent event(3);
    // Cut anywhere and signed again: whatever was read is built, nothing crashes.
    for (qsizetype cut = 0; cut < document.size(); cut += 97) {
        // Calls the three loading steps directly, because LoadPageDocument() would refuse a cut
        // document at its checksum and the parser would never see it. Data has to be prepared,
        // then read, then applied to the page. The first cut is at 0, so an empty document is
        // among the cases.
        CProject reader;
        reader.m_strCacheFolder = cache.path();
        KROPageObject page;
        const QByteArray part = document.left(cut);
        reader.PreparePageData();
        reader.m_pageData.ReadXMLData(part);
        reader.SetPageData(page);
        // A cut may lose objects but must not invent any, so the count of the full page is the
        // upper bound.
        EXPECT_LE(page.getObjectArray().size(), fixture.page->getObjectArray().size());
    }
    // Counts and sizes the document claims are not trusted.
    const QByteArray hostile = pageDocument(
        "<page pageID=\"x\"><whitebase><board original-path=\"a.png\" split-count=\"99999999999\"/></whitebase>"
        "<object-set><object type=\"image\" left=\"-1e308\" right=\"1e308\" top=\"nan\" bottom=\"inf\">"
        "<data format-type=\"base64\" name=\"x.png\" split-count=\"9223372036854775807\" width=\"-5\" "
        "height=\"99999999999999999999\"><value_1>!!!not base64</value_1></data></object></object-set>"
        "<group-set><group object-array=\"0,-1,9223372036854775807,,x\"/></group-set></page>");
    CProject reader;
    reader.m_strCacheFolder = cache.path();
    KROPageObject page;
    // The document is signed, so it gets past the checksum and its values reach the parser. Bad
    // numbers are no reason to refuse it: the object is still built. The huge split counts also
    // mean that a reader which reserved memory or looped by the claimed count would not get
    // through this test.
    ASSERT_TRUE(reader.LoadPageDocument(hostile, page));
    ASSERT_EQ(page.getObjectArray().size(), 1u);
    ASSERT_EQ(page.groupObjects().size(), 1u);
    // The list has five entries but the page has only one object, index 0. Negative, too large,
    // empty and non-numeric entries add no further member.
    EXPECT_EQ(page.groupObjects()[0]->allObjects().size(), 1u);
}

// Two limits act together: at most 100 picture boxes and at most 255 objects in all. Of 120
// pictures, 20 are dropped; the 100 kept leave room for 155 of the 180 rectangles, and the last 25
// are dropped.
TEST_F(PageDocument, ObjectLimitsDropTheRest)
{
    QByteArray objects;
    for (int i = 0; i < 120; ++i)
        objects += "<object type=\"image\" left=\"0\" top=\"0\" right=\"10\" bottom=\"10\"/>";
    for (int i = 0; i < 180; ++i)
        objects += "<object type=\"rectangle\" left=\"0\" top=\"0\" right=\"10\" bottom=\"10\"><color>FF0000</color></object>";
    CProject reader;
    KROPageObject page;
    EngineEvent event(3);
    // Going over a limit is not a failure. The load succeeds and the flag checked below is what
    // tells the caller that something was left out.
    ASSERT_TRUE(reader.LoadPageDocument(pageDocument("<page><object-set>" + objects + "</object-set></page>"), page));
    EXPECT_EQ(page.objectCount(), 255);
    EXPECT_EQ(page.boxObjectCount(), 100);
    EXPECT_EQ(page.objectCount(kObjectTypeRectangle), 155);
    EXPECT_TRUE(reader.m_bObjectLimitOver);
}

// Separates two cases that look alike: an element that is present without its attributes, and an
// element that is missing. They can give different values for the same field. The page is not
// built here; the parsed data is checked directly.
TEST_F(PageDocument, AbsentAttributesReadAsTheirDefaults)
{
    CProject reader;
    EngineEvent event(3);
    reader.PreparePageData();
    reader.m_pageData.ReadXMLData(pageDocument(
        "<page><object-set><object><locate/><reverse/><effect><dropshadow/><tone><color/><channelmixer/></tone>"
        "<overlay><gradation/></overlay></effect></object><object type=\"text\"><font/><text>a\\r\\nb</text>"
        "<textmode>middle</textmode></object><object type=\"rectangle\"/></object-set>"
        "<guideline-set><guideline locate=\"5\"/></guideline-set></page>"));
    const auto& objects = reader.m_pageData.objects;
    ASSERT_EQ(objects.size(), 3u);
    const TKROObjectData& box = objects[0];
    // An object without a type is read as kind 1, here the box with its picture data.
    EXPECT_EQ(box.kind, 1);
    EXPECT_TRUE(box.picture.movable);
    // An empty reverse element gives 0, while the rectangle further down, which has no such
    // element, keeps the initial value 3.
    EXPECT_EQ(box.line.mirroring, 0);
    // An effect element without an enable attribute counts as switched on, so its presence alone
    // enables the effect.
    EXPECT_TRUE(box.dropShadow.enabled);
    EXPECT_EQ(box.dropShadow.size, 0); // present element, absent attribute
    EXPECT_TRUE(box.tone.enabled);
    EXPECT_EQ(box.tone.unionFlag, 0);
    EXPECT_EQ(box.tone.monochrome, 1);
    EXPECT_EQ(box.overlay.gradationEnabled, 1);
    EXPECT_FALSE(box.keyLine.enabled);
    EXPECT_EQ(box.keyLine.width, 6); // absent element keeps the initial value
    // There is no transparency element, so its fade-in keeps the initial 100.
    EXPECT_EQ(box.transparency.fadeIn, 100);
    EXPECT_FALSE(box.autoRemove);
    EXPECT_FALSE(box.lock);
    const TKROObjectData& text = objects[1];
    EXPECT_TRUE(text.text.bold && text.text.italic && text.text.underline);
    // The text in the XML holds a backslash and r followed by a backslash and n, as four ordinary
    // characters. The reader turns them into a single line break.
    EXPECT_EQ(text.text.text, QStringLiteral("a\nb"));
    // The mode middle is read as alignment 1, next to the 2 that the round trip uses for right.
    EXPECT_EQ(text.text.alignment, 1);
    EXPECT_EQ(objects[2].line.mirroring, 3);
    ASSERT_EQ(reader.m_pageData.guideLines.size(), 1u);
    // A guide line without a type is read as horizontal.
    EXPECT_EQ(reader.m_pageData.guideLines[0].horizontal, 1);
}

TEST_F(PageDocument, InstalledFontsKeptByAnyOfTheirNamesMissingOnesFallBackAndWarn)
{
    // Fontconfig lists a font by the name in the desktop's language (IPAGothic is "IPAゴシック"
    // under a Japanese locale); a book saved on either desktop names it either way.
    struct Case {
        QString font;
        bool installed;
    };
    const Case cases[] = {
        {QStringLiteral("No Such Font 1234"), false},
        {QStringLiteral("DejaVu Sans"), true},
        {QStringLiteral("IPAGothic"), true},
        {QString::fromUtf8("IPAゴシック"), true},
    };
    // Each font gets a new reader, because the warning flag belongs to the engine and one missing
    // font would otherwise colour the cases after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font.toStdString());
        CProject reader;
        KROPageObject page;
        EngineEvent event(3);
        ASSERT_TRUE(reader.LoadPageDocument(
            pageDocument(QStringLiteral("<page><object-set><object type=\"text\" left=\"0\" top=\"0\" right=\"100\" "
                                        "bottom=\"100\"><text>x</text><font name=\"%1\" size=\"12\"/></object>"
                                        "</object-set></page>")
                             .arg(c.font)
                             .toUtf8()),
            page));
        const auto texts = objectsOf<KROTextObject>(page);
        ASSERT_EQ(texts.size(), 1u);
        // Both checks compare with the same flag: an installed font keeps the exact name from the
        // document, even if the system lists it under another one, and a missing one is replaced
        // and sets the warning. The IPA font must be installed for the last two cases.
        EXPECT_EQ(texts[0]->fontFamily() == c.font, c.installed);
        EXPECT_EQ(reader.m_bFontAlert, !c.installed);
    }
}

// Format version 11 keeps the board in a single value attribute, and version 12 splits it into
// numbered pieces. The same picture is given in both forms and must give the same bytes.
TEST_F(PageDocument, BoardsOfBothGenerationsComeBack)
{
    const QByteArray png = pageDocPng(7);
    const QByteArray b64 = png.toBase64();
    struct Case {
        uint8_t version;
        QByteArray board;
    };
    const Case cases[] = {
        {11, "<board original-path=\"board-X.png\" value=\"" + b64 + "\"/>"},
        {12, "<board original-path=\"board-X.png\" split-count=\"2\"><value_1>" + b64.left(8) +
                 "</value_1><value_2>" + b64.mid(8) + "</value_2></board>"},
    };
    TempDir cache;
    for (const Case& c : cases) {
        CProject reader;
        // The version is set on the engine before the load. The documents of both cases carry the
        // same version in their root element, so the layout is chosen by this field.
        reader.m_nFormatVersion = c.version;
        reader.m_strCacheFolder = cache.path();
        KROPageObject page;
        EngineEvent event(3);
        ASSERT_TRUE(reader.LoadPageDocument(pageDocument("<page><whitebase>" + c.board + "</whitebase></page>"), page));
        // The version is a uint8_t and would be printed as a character, so it is converted to int
        // for the message.
        EXPECT_EQ(TempDir::read(page.getBoardPath()), png) << int(c.version);
    }
}

// Save mode decides how a file path in the document is understood. In mode 3 it starts at the base
// folder, and in mode 2 it has to be an absolute path to an existing ordinary file. A refused path
// is left empty in the parsed data, and the object itself stays.
TEST_F(PageDocument, PicturePathsStayInsideTheirFolders)
{
    TempDir base;
    TempDir cache;
    const QString inside = base.write(QStringLiteral("book/Picture/a.png"), pageDocPng(1));
    const QString outside = base.write(QStringLiteral("secret.png"), "secret");
    struct Case {
        int saveMode;
        QString value;
        QString name;
        bool expectPicture;
    };
    // The second and third paths both lead to a file that exists inside the base folder, yet they
    // are refused because they climb through a parent folder. In mode 2 a relative path, a device
    // and a folder are refused.
    const Case cases[] = {
        {3, QStringLiteral("/book/Picture/a.png"), QStringLiteral("a.png"), true},
        {3, QStringLiteral("/book/../secret.png"), QStringLiteral("a.png"), false},
        {3, QStringLiteral("/../") + QFileInfo(base.path()).fileName() + QStringLiteral("/secret.png"),
         QStringLiteral("a.png"), false},
        {2, outside, QStringLiteral("a.png"), true},
        {2, QStringLiteral("relative/a.png"), QStringLiteral("a.png"), false},
        {2, QStringLiteral("/dev/zero"), QStringLiteral("a.png"), false},
        {2, base.path(), QStringLiteral("a.png"), false},
    };
    for (const Case& c : cases) {
        CProject reader;
        reader.m_nSaveMode = c.saveMode;
        reader.m_strBaseFolder = base.path();
        reader.m_strCacheFolder = cache.path();
        EngineEvent event(3);
        reader.PreparePageData();
        std::string value = c.value.toStdString();
        // Escapes the path in place, so that a special character in the temporary folder's name
        // cannot break the attribute.
        ToXMLString(value);
        reader.m_pageData.ReadXMLData(pageDocument(
            "<page><object-set><object type=\"image\"><data format-type=\"filepath\" name=\"" + c.name.toUtf8() +
            "\" value=\"" + QByteArray::fromStdString(value) + "\"/></object></object-set></page>"));
        ASSERT_EQ(reader.m_pageData.objects.size(), 1u);
        const QString path = reader.m_pageData.objects[0].picture.path;
        EXPECT_EQ(!path.isEmpty(), c.expectPicture) << c.saveMode << " " << c.value.toStdString();
        // A non-empty path alone could point to the wrong file, so for mode 3 the content is
        // compared too.
        if (c.saveMode == 3 && !path.isEmpty()) {
            EXPECT_EQ(TempDir::read(path), TempDir::read(inside));
        }
    }
}

// The extension is what follows the last dot, with its case kept: a.tar.gz gives .gz. It is empty
// when the dot comes first or last, or when the part after it is too long or holds something other
// than letters and digits, such as a space or a slash.
TEST_F(PageDocument, ExtensionsFromNamesAreShortAlphanumericSuffixes)
{
    struct Case {
        const char* name;
        const char* extension;
    };
    const Case cases[] = {{"a.png", ".png"},      {"a.JPEG", ".JPEG"},          {".hidden", ""},
                          {"noext", ""},          {"a.png/../../x", ""},        {"a.verylongext", ""},
                          {"a.p n", ""},          {"a.tar.gz", ".gz"},          {"a.", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(PageDocumentInput::safeExtension(QString::fromUtf8(c.name)), QString::fromUtf8(c.extension)) << c.name;
}

TEST_F(PageDocument, OrganizerPicturesKeepTheirBoxesPicture)
{
    EveryKindPage fixture;
    CProject writer;
    // The writer asks for a page's organizer pictures through this callback. It returns the box's
    // own picture file, so one file serves two purposes on the same page. The fixture is captured
    // by reference and must live until the document is written.
    writer.pageOrganizerPictures = [&](const KROPageObject&) {
        return std::vector<CKROOrganizerPicture>{{fixture.boxPicture, fixture.boxPicture, 90}};
    };
    QByteArray document;
    {
        EngineEvent event(2);
        document = writeDocument(writer, *fixture.page);
    }
    // The box's data must not be turned into a mere reference to the organizer entry. The
    // organizer carries its own base64 copy, and the box keeps the bytes it needs to be read back
    // alone.
    EXPECT_FALSE(document.contains("format-type=\"organizer\""));
    EXPECT_TRUE(document.contains("<organizer index=\"0\" format-type=\"base64\""));
    TempDir cache;
    CProject reader;
    reader.m_strCacheFolder = cache.path();
    KROPageObject page;
    EngineEvent event(3);
    ASSERT_TRUE(reader.LoadPageDocument(document, page));
    EXPECT_EQ(TempDir::read(objectsOf<KROBoxObject>(page)[0]->imagePath()), TempDir::read(fixture.boxPicture));
}

// With event types 4 and 5 a page travels as one self-contained document: the mask and border
// pictures are inside it, and no decoration sets are collected, written or read.
TEST_F(PageDocument, PageDataDocumentCarriesItsDecorationsInline)
{
    EveryKindPage fixture;
    CProject writer;
    writer.m_nSaveMode = 1;
    QByteArray document;
    {
        EngineEvent event(4);
        document = writeDocument(writer, *fixture.page, fixture.dir.file(QStringLiteral("export")));
    }
    EXPECT_TRUE(document.contains("<book fileID="));
    // The border's colour, 10, 11, 12 in hex, stands in the page here. In the document written for
    // event type 2 the border element has only an index and the original path.
    EXPECT_TRUE(document.contains("<sloppy-border index=\"0\" color=\"0A0B0C\">"));
    EXPECT_TRUE(document.contains("<mask index=\"0\">"));
    TempDir cache;
    CProject reader;
    reader.m_strCacheFolder = cache.path();
    KROPageObject page;
    EngineEvent event(5);
    ASSERT_TRUE(reader.LoadPageDocument(document, page));
    const auto boxes = objectsOf<KROBoxObject>(page);
    ASSERT_EQ(boxes.size(), 2u);
    ASSERT_TRUE(boxes[0]->isAppliedStencil());
    EXPECT_EQ(TempDir::read(boxes[0]->stencilImagePath()), TempDir::read(fixture.maskFile));
    ASSERT_TRUE(boxes[1]->isAppliedSloppyBorder());
    EXPECT_EQ(TempDir::read(boxes[1]->sloppyImagePath()), TempDir::read(fixture.sloppyFile));
    EXPECT_TRUE(boxes[1]->sloppyColor()->isEqualToColorRGB(ColorRGB(10, 11, 12)));
}

// Saves over an existing file twice: once with success, replacing the old content, and once with a
// failure that must leave the file as it was.
TEST_F(PageDocument, SavedFileIsAtomicAndChecksummed)
{
    EveryKindPage fixture;
    const QString path = fixture.dir.file(QStringLiteral("page.xml"));
    fixture.dir.write(QStringLiteral("page.xml"), "previous");
    CProject writer;
    EngineEvent event(2);
    // A successful save returns the number of bytes in the file, and a failed one returns -1.
    const qint64 written = writer.SavePageDocument(*fixture.page, path, QString());
    ASSERT_GT(written, 0);
    const QByteArray bytes = TempDir::read(path);
    EXPECT_EQ(bytes.size(), written);
    EXPECT_TRUE(CompareChecksumFromData(bytes.constData(), bytes.size()));
    // A picture that cannot be read fails the save and keeps the former file.
    QFile::remove(fixture.boxPicture);
    CProject again;
    EXPECT_EQ(again.SavePageDocument(*fixture.page, path, QString()), -1);
    EXPECT_EQ(TempDir::read(path), bytes);
}

TEST_F(PageDocument, EveryFaceOfTheFontPopUpComesBackFromASavedPageWithoutAWarning)
{
    // The pop-up offers each face of a family by its full name ("DejaVu Serif Bold").
    TempDir dir;
    for (const QString& family : {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif")}) {
        const std::vector<text::FontMember> faces = text::Font::familyMembers(family);
        // At least two faces are needed; with one, the test could not tell a face from its family.
        ASSERT_GE(faces.size(), 2u) << family.toStdString();
        for (const text::FontMember& face : faces) {
            SCOPED_TRACE(face.name.toStdString());
            auto page = pageWithFillArea();
            auto t = std::make_shared<KROTextObject>();
            t->setText(QStringLiteral("Aa"));
            // The full face name is given where a family name is expected, which is what a choice
            // in the pop-up stores.
            t->setAttributes({{QStringLiteral("AppMenuFontFamily"), face.name},
                              {QStringLiteral("AppMenuFontSize"), 24.0}});
            t->setRect({0, 0, 5000, 2000});
            page->addObjectNotUpdate(t);
            const QString path = dir.file(QStringLiteral("page.xml"));
            CProject writer;
            {
                EngineEvent event(2);
                ASSERT_GT(writer.SavePageDocument(*page, path, QString()), 0);
            }
            CProject reader;
            KROPageObject reopened;
            {
                EngineEvent event(3);
                ASSERT_TRUE(reader.LoadPageDocument(TempDir::read(path), reopened));
            }
            // A face name that is not recognised as installed would be replaced and set this flag.
            EXPECT_FALSE(reader.m_bFontAlert);
            const auto texts = objectsOf<KROTextObject>(reopened);
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0]->fontFamily(), face.name);
            // Saved again, it still names its own face, not a substitute.
            CProject again;
            {
                EngineEvent event(2);
                ASSERT_GT(again.SavePageDocument(reopened, path, QString()), 0);
            }
            // The second save starts from the loaded page, so a substitute that was only hidden
            // behind the right name in memory would show up in the file here.
            EXPECT_TRUE(TempDir::read(path).contains(("name=\"" + face.name + "\"").toUtf8()));
        }
    }
}
