// A book saved on a desktop with a decimal comma is the book saved under C, byte for byte, and
// opens to the same values: no number in the file follows the user's locale.
#include "project/engine/ProjectFileFixture.h"
#include "project/engine/PageDocumentFixtures.h"

#include <QLocale>

#include <algorithm>
#include <clocale>
#include <optional>
#include <string>

using namespace lumora;
using namespace lumora::testing;

namespace {

// The whole C library locale and Qt's default locale switched for a scope, as a German desktop
// has them before anything puts the numbers back.
class DesktopLocale {
public:
    explicit DesktopLocale(const char* name)
        : savedC_(std::setlocale(LC_ALL, nullptr)), savedQt_(QLocale())
    {
        active_ = std::setlocale(LC_ALL, name) != nullptr;
        if (active_)
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~DesktopLocale()
    {
        std::setlocale(LC_ALL, savedC_.c_str());
        QLocale::setDefault(savedQt_);
    }
    bool active() const { return active_; }

private:
    std::string savedC_;
    QLocale savedQt_;
    bool active_ = false;
};

class ProjectFileLocale : public ProjectFileTestBase {
protected:
    // Fractions wherever the file has numbers: turns, the zoom and turn inside a box, its offset,
    // the tone chain's gamma, a line width, a text size, a guide.
    void fillWithFractions()
    {
        fillPages();
        KROPageObject& page = *album->pageObjects()[0];
        const QString picture = dir.write(QStringLiteral("pictures/beach.png"), pageDocPng(2, 9, 5));
        auto box = std::make_shared<KROBoxObject>();
        box->setImagePathOriginalPathImageSizeIsEncodingIsLink(picture, picture, gfx::Size{9, 5}, false, true);
        box->setRect(gfx::Rect(50000.5, 60000.25, 20000.75, 10000.5));
        box->setOffsetRotateDegree(90);
        box->setImageZoomingInBox(2.5);
        box->setImageRotationDegreeInBox(90);
        box->setImageOffsetInBox(gfx::Point{150.9, -250.2});
        box->setRotateDegree(12.5);
        ImageEffect tone(*box->imageEffect());
        tone.isEnableTone = 1;
        tone.toneColorGamma = 1.5;
        tone.toneColorExposure = 10;
        box->setImageEffect(tone);
        page.addObjectNotUpdate(box);

        auto rectangle = std::make_shared<KROShapeObject>();
        const auto green = ColorRGB::colorRGBWithRed(0, 200, 0);
        rectangle->setAttributes({{QStringLiteral("AppMenuColorRGB"), objectcolor::colorRGBAttribute(green.get())}});
        rectangle->createShape(kObjectTypeRectangle, gfx::Point{30000, 90000});
        rectangle->setRect(gfx::Rect(30000.5, 90000.5, 8000.25, 4000.75));
        rectangle->setRotateDegree(15.5);
        ImageEffect keyLine(*rectangle->imageEffect());
        keyLine.isEnableKeyLine = 1;
        keyLine.setKeyLineColor(200, 100, 50);
        keyLine.keyLineWidth = 12;
        rectangle->setImageEffect(keyLine);
        page.addObjectNotUpdate(rectangle);

        auto text = std::make_shared<KROTextObject>();
        text->setText(QStringLiteral("Komma 1,5 und Punkt 1.5"));
        text->setAttributes({{QStringLiteral("AppMenuFontFamily"), QStringLiteral("DejaVu Sans")},
                             {QStringLiteral("AppMenuFontSize"), 24.5},
                             {QStringLiteral("AppMenuUnderKerning"), 2.5}});
        text->setRect(gfx::Rect(1000.5, 120000.5, 60000.25, 8000.5));
        text->setRotateDegree(-7.5);
        page.addObjectNotUpdate(text);
        page.addGuideLineV(5678.9);
    }
};

} // namespace

TEST_F(ProjectFileLocale, ABookSavedUnderADecimalCommaIsTheBookSavedUnderC)
{
    fillWithFractions();
    const QByteArray underC = save(QStringLiteral("c.kvd"));
    ASSERT_FALSE(underC.isEmpty());
    ASSERT_EQ(save(QStringLiteral("c-again.kvd")), underC) << "two saves under C differ";
    QByteArray underGerman;
    {
        const DesktopLocale german("de_DE.UTF-8");
        if (!german.active())
            GTEST_SKIP() << "no de_DE.UTF-8 locale (localedef -i de_DE -f UTF-8 de_DE.UTF-8)";
        ASSERT_EQ(QLocale().toString(1.5), QStringLiteral("1,5")) << "the desktop has a decimal comma";
        underGerman = save(QStringLiteral("de.kvd"));
    }
    EXPECT_EQ(underGerman.size(), underC.size());
    EXPECT_TRUE(underGerman == underC) << "first difference at byte "
                                       << std::mismatch(underC.begin(), underC.end(), underGerman.begin()).first - underC.begin();

    // Opened under the German locale, the book has the values it was saved with, and it is the
    // book the same file opens to under C: both saved again give the same bytes.
    const auto open = [&](const char* locale) {
        std::optional<DesktopLocale> desktop;
        if (locale)
            desktop.emplace(locale);
        CProject engine;
        EXPECT_TRUE(engine.OpenProject(dir.file("de.kvd"))) << engine.m_strErrorText.toStdString();
        return engine.takeAlbum();
    };
    std::unique_ptr<KROAlbumObject> readGerman = open("de_DE.UTF-8");
    std::unique_ptr<KROAlbumObject> readC = open(nullptr);
    ASSERT_TRUE(readGerman);
    ASSERT_TRUE(readC);
    KROBoxObject* box = nullptr;
    KROShapeObject* rectangle = nullptr;
    for (KROObject* object : readGerman->pageObjects()[0]->getObjectArray()) {
        box = box ? box : dynamic_cast<KROBoxObject*>(object);
        if (auto* shape = dynamic_cast<KROShapeObject*>(object))
            rectangle = shape; // the last one, the turned green rectangle
    }
    ASSERT_TRUE(box);
    ASSERT_TRUE(rectangle);
    EXPECT_DOUBLE_EQ(box->imageZoomingInBox(), 2.5);
    EXPECT_DOUBLE_EQ(box->rotateDegree(), 12.5);
    EXPECT_DOUBLE_EQ(box->imageEffect()->toneColorGamma, 1.5);
    EXPECT_DOUBLE_EQ(rectangle->rotateDegree(), 15.5);
    EXPECT_DOUBLE_EQ(rectangle->imageEffect()->keyLineWidth, 12);
    album = std::move(readGerman);
    const QByteArray fromGerman = save(QStringLiteral("from-de.kvd"));
    album = std::move(readC);
    EXPECT_TRUE(save(QStringLiteral("from-c.kvd")) == fromGerman);
}
