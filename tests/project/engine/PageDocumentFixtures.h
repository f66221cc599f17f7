/*
 * Builds the inputs that the page document tests share: small pictures, hand-written XML with a
 * valid checksum, and one page filled with every kind of object. Hand-written XML goes through
 * pageDocument(), which wraps a body in the root element and signs it, so it passes the same
 * checksum test as a document from the writer. EveryKindPage builds its page in memory from
 * picture files in its own temporary folder. Its values are chosen so that rounding, escaping and
 * numbering show in the output. The piece limit is the one piece of state outside these objects:
 * it lives in a settings file and stays until it is removed.
 */
#pragma once

#include "effects/ImageEffect.h"
#include "foundation/codec/KROSha256.h"
#include "foundation/color/ColorRGB.h"
#include "foundation/utils/KROUtils.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxObject.h"
#include "objects/KROGroupObject.h"
#include "objects/KROLineObject.h"
#include "objects/KROShapeObject.h"
#include "objects/KROTextObject.h"
#include "objects/LORIllustObject.h"
#include "objects/ObjectColorArchive.h"
#include "project/engine/CProject.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <memory>
#include <string>

namespace lumora::testing {

// A small PNG whose bytes differ by `seed`, so a mixed-up picture cannot pass.
inline QByteArray pageDocPng(int seed, int width = 6, int height = 4)
{
    // The remainders keep each channel between 0 and 255 for seeds from zero up: seed 1 gives (40,
    // 200, 225), and seed 7 wraps to (24, 200, 45).
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(seed * 40 % 256, 200, 255 - seed * 30 % 256));
    // One pixel differs from the fill, so the picture is not a single flat colour and a change in
    // its content cannot hide.
    image.setPixelColor(0, 0, Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Writes the system-settings file with the piece limit (in units of 1024 characters).
inline void setPieceLimit(int limit)
{
    // The folder may not exist yet on a fresh machine, so it is created before the file is opened.
    // Truncate replaces an earlier limit instead of adding a second section.
    const QString path = KROUtils::systemSettingKROFilePath();
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QByteArray("[IMAGE_SEPARATE_LIMIT]\nLIMIT_NUM=") + QByteArray::number(limit) + "\n");
}

// Removing a file that is not there only returns false, so this can run after tests that set no
// limit.
inline void clearPieceLimit() { QFile::remove(KROUtils::systemSettingKROFilePath()); }

// Gives a hand-made document the checksum it needs.
inline QByteArray signedDocument(QByteArray text)
{
    // The checksum function works on a std::string, so the bytes are copied there and back. The
    // text must already hold the checksum attribute, as pageDocument() provides.
    std::string document = text.toStdString();
    WriteChecksumIntoData(document);
    return QByteArray::fromStdString(document);
}

inline QByteArray pageDocument(const QByteArray& body, bool withBook = false)
{
    // The attribute starts with 64 characters, the width of a SHA-256 digest in hex. Signing has
    // to be the last step, because text added after it would no longer match the checksum.
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VuzovOrozMaker version=\"1.0\" checksum=\"" +
                      QByteArray(64, '0') + "\">\n";
    // With a book, the page element sits one level deeper, inside a book element; without one it
    // is a direct child of the root.
    if (withBook)
        text += "<book fileID=\"F\">\n";
    text += body;
    if (withBook)
        text += "</book>\n";
    text += "</VuzovOrozMaker>\n";
    return signedDocument(text);
}

// A page with one fill area (a page takes fill colours only for the areas it has).
inline std::unique_ptr<KROPageObject> pageWithFillArea()
{
    auto page = std::make_unique<KROPageObject>();
    // The file ID given here comes out as the fileID attribute of the page element, L01 in the
    // expected text.
    page->setPageInfo({{QStringLiteral("FillArea"), QVariantList{QStringLiteral("{{0, 0}, {100, 100}}")}},
                       {QStringLiteral("DataFile_ID"), QStringLiteral("L01")}});
    return page;
}

// A page with one object of every kind, effects, decorations, a group, guides, a fill colour
// and a board; its pictures are files of the fixture's folder.
struct EveryKindPage {
    // The folder is declared first and so destroyed last: the page and its objects, which name
    // files in it, are gone before the files are. The object pointers below own nothing and are
    // valid only as long as the page holds the objects.
    TempDir dir;
    QString illustPicture, boxPicture, sloppyBoxPicture, maskFile, sloppyFile, boardFile;
    std::unique_ptr<KROPageObject> page = pageWithFillArea();
    LORIllustObject* illust = nullptr;
    KROBoxObject* box = nullptr;
    KROBoxObject* sloppyBox = nullptr;
    KROLineObject* line = nullptr;
    KROShapeObject* rectangle = nullptr;
    KROShapeObject* ellipse = nullptr;
    KROTextObject* text = nullptr;

    // Holds all five characters that XML escapes, plus a line break that has to survive as it is.
    static QString textValue() { return QStringLiteral("Tom & \"Jerry\" <it's>\nsecond line"); }

    EveryKindPage()
    {
        // Each file gets its own seed, so reading back the wrong one changes the bytes. The box
        // picture is 9 by 5 to tell its size from the others, and one name has no extension to
        // show that the written name then gets none either (P01-3).
        illustPicture = dir.write(QStringLiteral("pictures/flower.png"), pageDocPng(1));
        boxPicture = dir.write(QStringLiteral("pictures/beach.png"), pageDocPng(2, 9, 5));
        sloppyBoxPicture = dir.write(QStringLiteral("pictures/noext"), pageDocPng(3));
        maskFile = dir.write(QStringLiteral("materials/heart.png"), pageDocPng(4));
        sloppyFile = dir.write(QStringLiteral("materials/brush.png"), pageDocPng(5));
        boardFile = dir.write(QStringLiteral("materials/paper.png"), pageDocPng(6));

        // The quotes in the page ID test escaping inside an attribute. The name P01 set next is
        // the stem of the written picture names, such as P01-1.png.
        page->setFileId(QStringLiteral("page-1 \"A\""));
        page->setIOFileName(QStringLiteral("P01"));
        std::vector<std::unique_ptr<ColorRGB>> colors;
        colors.push_back(ColorRGB::colorRGBWithRed(10, 20, 30));
        page->setBackColorArray(colors);

        auto i = std::make_shared<LORIllustObject>();
        i->setImagePathOriginalPathImageSizeIsEncodingIsLink(illustPicture, QStringLiteral("/home/u/flower.png"),
                                                             gfx::Size{6, 4}, false, true);
        // The fractions show where rounding happens: edges are cut after adding, so the right edge
        // is 1000.7 + 30000.5 = 31001.2, written as 31001. Read back, the width is 31001 - 1000 =
        // 30001, not 30000.
        i->setRect(gfx::Rect(1000.7, 2000.2, 30000.5, 40000.9));
        i->setRotateDegree(15.25);
        // Starts from a copy of the object's present effect, so the fields not set here keep their
        // defaults and appear with them in the document.
        ImageEffect shadow(*i->imageEffect());
        shadow.isEnableDropShadow = 1;
        shadow.dropShadowSize = 120;
        shadow.dropShadowRange = 30;
        shadow.dropShadowAlpha = 70;
        shadow.dropShadowSpread = 8;
        shadow.dropShadowAngles = 45;
        i->setImageEffect(shadow);
        illust = i.get();
        page->addObjectNotUpdate(i);

        auto b = std::make_shared<KROBoxObject>();
        b->setImagePathOriginalPathImageSizeIsEncodingIsLink(boxPicture, QStringLiteral("/home/u/beach.png"),
                                                             gfx::Size{9, 5}, false, true);
        b->setRect(gfx::Rect(50000, 60000, 20000, 10000));
        // A fixed box is written with movable set to false.
        b->setFixed(true);
        // In the order a page is built in, so the box's own limits act the same way.
        b->setOffsetRotateDegree(90);
        b->setImageZoomingInBox(2.5);
        b->setImageRotationDegreeInBox(90);
        // Written as 150 and -250: the fraction is cut towards zero, which the negative value
        // tells apart from rounding down.
        b->setImageOffsetInBox(gfx::Point{150.9, -250.2});
        b->setStencilOriginalPathIsLink(maskFile, QStringLiteral("/materials/heart.png"), true);
        // Nearly every value differs from its neighbours and from its default, so two swapped
        // fields would be noticed. The mixer entries left alone stay at 100 on their own channel
        // and 33 for gray.
        ImageEffect tone(*b->imageEffect());
        tone.isEnableTone = 1;
        tone.toneColorExposure = 10;
        tone.toneColorGamma = 1.5;
        tone.toneColorTone = -20;
        tone.toneColorColor = 30;
        tone.toneColorBright = 40;
        tone.toneColorContrust = -50;
        tone.toneColorSharpe = 60;
        tone.toneColorUnify = true;
        tone.channelmixer().channelmixerRedR = 80;
        tone.channelmixer().channelmixerGrayB = 20;
        tone.channelmixer().channelmixerMonochrome = true;
        tone.isEnableOverlay = 1;
        tone.setOverlayColor(1, 2, 3);
        tone.overlayApplyRate = 40;
        tone.overlayIsGradation = true;
        tone.overlayAngles = 90;
        tone.overlayGradationRate = 60;
        tone.overlayFadeinRate = 10;
        tone.isEnableInvisible = 1;
        tone.invisibleApplyRate = 30;
        tone.invisibleIsGradation = false;
        tone.invisibleAngles = -90;
        tone.invisibleGradationRate = 70;
        tone.invisibleFadeinRate = 80;
        b->setImageEffect(tone);
        box = b.get();
        page->addObjectNotUpdate(b);

        auto s = std::make_shared<KROBoxObject>();
        s->setImagePathOriginalPathImageSizeIsEncodingIsLink(sloppyBoxPicture, QStringLiteral("/home/u/noext"), gfx::Size{6, 4},
                                                             false, true);
        s->setRect(gfx::Rect(5000, 5000, 10000, 10000));
        s->setFixed(false);
        const auto sloppyColor = ColorRGB::colorRGBWithRed(10, 11, 12);
        s->setSloppyBorderFull(KROUtils::sloppyBorderBaseImagePath(), sloppyFile, QStringLiteral("/materials/brush.png"),
                               sloppyColor.get(), false, true);
        sloppyBox = s.get();
        page->addObjectNotUpdate(s);

        auto l = std::make_shared<KROLineObject>();
        const auto lineColor = ColorRGB::colorRGBWithRed(0, 128, 255);
        // Colour and width are set before the line shape is created, and the end point follows
        // after. The object's rectangle then spans the two points, 1000,1000 to 11000,6000.
        l->setAttributes({{QStringLiteral("AppMenuColorRGB"), objectcolor::colorRGBAttribute(lineColor.get())},
                          {QStringLiteral("AppMenuLineWidth"), 3}});
        l->createLineShape(gfx::Point{1000, 1000});
        l->setStartPointEndPoint(gfx::Point{1000, 1000}, gfx::Point{11000, 6000});
        line = l.get();
        page->addObjectNotUpdate(l);

        const auto red = ColorRGB::colorRGBWithRed(255, 0, 0);
        auto r = std::make_shared<KROShapeObject>();
        r->setAttributes({{QStringLiteral("AppMenuColorRGB"), objectcolor::colorRGBAttribute(red.get())}});
        r->createShape(kObjectTypeRectangle, gfx::Point{20000, 20000});
        r->setRect(gfx::Rect(20000, 20000, 8000, 4000));
        r->setRotateDegree(30);
        ImageEffect keyLine(*r->imageEffect());
        keyLine.isEnableKeyLine = 1;
        keyLine.setKeyLineColor(200, 100, 50);
        // The fraction is lost on the way: the document holds a width of 12.
        keyLine.keyLineWidth = 12.7;
        r->setImageEffect(keyLine);
        rectangle = r.get();
        page->addObjectNotUpdate(r);

        const auto green = ColorRGB::colorRGBWithRed(0, 255, 0);
        auto e = std::make_shared<KROShapeObject>();
        e->setAttributes({{QStringLiteral("AppMenuColorRGB"), objectcolor::colorRGBAttribute(green.get())}});
        e->createShape(kObjectTypeEllipse, gfx::Point{30000, 30000});
        e->setRect(gfx::Rect(30000, 30000, 5000, 5000));
        e->setIsAutoEliminate(true);
        e->setLocked(true);
        ellipse = e.get();
        page->addObjectNotUpdate(e);

        auto t = std::make_shared<KROTextObject>();
        const auto blue = ColorRGB::colorRGBWithRed(0, 0, 255);
        t->setText(textValue());
        // The size 24.5 is written as 25, unlike the coordinates, which are cut. Alignment 2 is
        // written as right.
        t->setAttributes({{QStringLiteral("AppMenuFontFamily"), QStringLiteral("DejaVu Sans")},
                          {QStringLiteral("AppMenuFontSize"), 24.5},
                          {QStringLiteral("AppMenuBoldText"), true},
                          {QStringLiteral("AppMenuItalicText"), false},
                          {QStringLiteral("AppMenuUnderLineText"), true},
                          {QStringLiteral("AppMenuColorRGB"), objectcolor::colorRGBAttribute(blue.get())},
                          {QStringLiteral("AppMenuUnderKerning"), 2.0},
                          {QStringLiteral("AppMenuVerticalText"), false},
                          {QStringLiteral("AppMenuTextAlign"), 2}});
        text = t.get();
        page->addObjectNotUpdate(t);

        // Members that are not neighbours on the page make the written index list "3,5", so a
        // writer that numbered them by position in the group would fail.
        page->addGroupObject(std::make_shared<KROGroupObject>(std::vector<KROObject*>{line, ellipse}));
        page->addGuideLineH(1234.9);
        page->addGuideLineV(5678);
        page->setBoard(boardFile);
    }
};

} // namespace lumora::testing
