// A design board listed by the sample print service is page data: fetched through the
// application's material manager with its checksum, it replaces an inner page of the sample book.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/realshell/RealShellFixture.h"
#include "foundation/utils/KROUtilsFiles.h"
#include "materials/data/LORMaterialData.h"
#include "materials/data/LORMaterialList.h"
#include "materials/data/LORMaterialManager.h"
#include "materials/data/LORMaterialPaths.h"
#include "model/page/KROPageObject.h"
#include "objects/KROObject.h"
#include "objects/KROTextObject.h"
#include "platform/NotificationCenter.h"

#include <QFileInfo>
#include <QImage>

using namespace lumora;
using namespace lumora::testing;

namespace {

class DesignBoards : public RealShell {};

} // namespace

TEST_F(DesignBoards, EachListedDesignBoardDownloadsAndReplacesAnInnerPage)
{
    showPage(3);
    KROPageObject* target = page();
    ASSERT_NE(target, nullptr);
    LORMaterialManager* manager = delegate().materialManager();
    ASSERT_NE(manager, nullptr);
    const qint64 kind = LORMaterialKind::kDesignBoard;
    // The opened book's own material refresh may still be resetting the lists on its worker, so
    // ask again until a listing stands, and keep that listing.
    std::shared_ptr<LORMaterialList> listed;
    ASSERT_TRUE(waitFor([&] {
        manager->updateCategoryList(kind);
        manager->updateMaterialList(kind, QStringLiteral("000"), QStringLiteral("1"), QString(), target->getPageFileId());
        listed = manager->getMaterialList(kind);
        return listed != nullptr;
    }));

    struct Board {
        const char* name;
        const char* title;
    };
    for (const Board& board : {Board{"frame-blue.kvp", "Our holiday"}, Board{"frame-green.kvp", "In the garden"}}) {
        SCOPED_TRACE(board.name);
        const std::shared_ptr<LORMaterialData> material = listed->materialDataForKey(QString::fromLatin1(board.name));
        ASSERT_NE(material, nullptr);
        ASSERT_FALSE(material->checksum().isEmpty());
        const QString file = scratch(QString::fromLatin1(board.name));
        ASSERT_TRUE(manager->downloadActualData(material->dataURL(), file, material->checksum()))
            << material->dataURL().toStdString();
        EXPECT_EQ(KROUtilsFiles::getMD5(file), material->checksum());

        // Applied as the design-board pane applies it: the page is replaced after the question.
        const qsizetype asked = messages.size();
        NotificationCenter::defaultCenter().post(QStringLiteral("ApplyDesignBoard"), QVariant(),
                                                 {{QStringLiteral("thumbItemArray"),
                                                   QVariantList{QVariantMap{{QStringLiteral("filePath"), file}}}}});
        EXPECT_GT(messages.size(), asked) << "the replacement is asked first";
        ASSERT_TRUE(waitFor([&] {
            for (KROObject* object : target->getObjectArray())
                if (auto* text = dynamic_cast<KROTextObject*>(object); text && text->text() == QLatin1String(board.title))
                    return true;
            return false;
        })) << messages.join(" | ").toStdString();
        // The design is the page's board, a picture of the page's own size.
        const QImage design(target->getBoardPath());
        ASSERT_FALSE(design.isNull()) << target->getBoardPath().toStdString();
        EXPECT_EQ(design.width(), int(target->getPageWidth()));
        EXPECT_EQ(design.height(), int(target->getPageHeight()));
        const QColor corner(design.pixel(5, 5));
        EXPECT_TRUE(corner.red() > 200 && corner.green() < 60 && corner.blue() < 60) << "the red corner top left";
    }
}
