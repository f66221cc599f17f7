// The print PDF of a real book page: the page renders through the book model, the PDF is drawn
// back by poppler, and the marker picture must come out upright where the page put it.
#include "output/OutputFakes.h"
#include "output/PdfTestBook.h"
#include "output/driver/KROOutputModelPage.h"
#include "output/driver/KROPdfBookWriter.h"
#include "foundation/color/ColorRGB.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxObject.h"
#include "objects/KROTextObject.h"
#include "support/MarkerPicture.h"
#include "support/TempDir.h"
#include "support/TestShots.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::testing;

namespace {

// The test page carries no book definition: its PDF page is the page itself.
class WholePdfPage : public KROOutputModelPage {
public:
    using KROOutputModelPage::KROOutputModelPage;
    gfx::Size getPdfPageSize() const override { return {getPageWidth(), getPageHeight()}; }
};

} // namespace

TEST(PdfOutputModelPage, ThePrintPdfShowsTheRenderedPageUpright)
{
    TempDir dir;
    const QVariantMap description = {{"WhiteBase", QVariantMap{{"Size", "{600, 600}"}, {"DPI", "100"},
                                                               {"OriginCoord", "{0, 0}"}}},
                                     {"FillArea", QVariantList{}},
                                     {"DataFile_ID", "layout"},
                                     {"Document_Name", "Page"}};
    KROPageObject page(0, description, nullptr, false);
    markerPicture(QSize(300, 200)).save(dir.file("marker.png"), "PNG");
    std::shared_ptr<KROBoxObject> box(KROBoxObject::initWithImage(dir.file("marker.png"), false).release());
    ASSERT_TRUE(box);
    box->setRect({10000, 10000, 90000, 60000});
    box->fitImageToBox();
    page.addObjectNotUpdate(box);
    auto text = std::make_shared<KROTextObject>();
    text->setText(QStringLiteral("Summer"));
    text->setAttributes({{"AppMenuFontSize", 24.0}, {"AppMenuColorRGB", ColorRGB(0, 0, 0).archiveValues()}});
    text->setRect({20000, 100000, 80000, 15000});
    page.addObjectNotUpdate(text);

    KROPdfBookWriter::Options options;
    options.pages = {std::make_shared<WholePdfPage>(page)};
    options.tempFolder = dir.file("run");
    QDir().mkpath(options.tempFolder);
    options.outputPath = dir.file("page.pdf");
    options.iccPath = pdfFixture("sRGB.icc");
    ASSERT_TRUE(KROPdfBookWriter::write(options, {}));
    EXPECT_TRUE(QDir(options.tempFolder).isEmpty());

    const QByteArray pdf = TempDir::read(options.outputPath);
    EXPECT_TRUE(pdf.contains("/Text1 Do")); // the text went in as its own mask
    QString output;
    EXPECT_EQ(runPdfTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), options.outputPath}, &output), 0)
        << output.toStdString();
    ASSERT_EQ(runPdfTool(QStringLiteral("pdftoppm"),
                         {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                          options.outputPath, dir.file("shot")},
                         &output),
              0)
        << output.toStdString();
    const QImage shot(dir.file("shot.png"));
    ASSERT_EQ(shot.size(), QSize(600, 600));
    shot.save(shotPath(QStringLiteral("print-pdf-page.png")));
    // The box is 90 x 60 mm at 10 mm from the top-left corner: about 354 x 236 pixels at 39 px.
    const MarkerReading marker = readMarker(shot, QRect(0, 0, 600, 350));
    EXPECT_TRUE(marker.upright) << marker.describe().toStdString();
    EXPECT_NEAR(marker.area.left(), 39, 6);
    EXPECT_NEAR(marker.area.top(), 39, 6);
    EXPECT_NEAR(marker.area.width(), 354, 10);
    // The text's ink lies below the box.
    int ink = 0;
    for (int y = 380; y < 480; ++y)
        for (int x = 60; x < 400; ++x)
            ink += qGray(shot.pixel(x, y)) < 100;
    EXPECT_GT(ink, 50);
}
