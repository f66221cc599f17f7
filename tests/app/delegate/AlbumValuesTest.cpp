// What the delegate answers about the open book: its file identifiers and picture uses.
#include "app/delegate/KROAppllicationDelegate.h"

#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumObject.h"
#include "objects/KROBoxObject.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// An empty path leaves the box with no picture at all, which is how the test gets a box that must
// not be counted. The same path goes in for both arguments of the picture call.
std::shared_ptr<KROBoxObject> boxWithPicture(const QString& path)
{
    auto box = std::make_shared<KROBoxObject>();
    if (!path.isEmpty())
        box->setImagePathOriginalPath(path, path);
    box->setRect({{1000, 1000}, {20000, 20000}});
    return box;
}

TEST(AlbumValues, FileIdentifiersAndPictureUsesOfTheOpenBook)
{
    // The defaults are shared by the whole test program, so the entry set here is removed again at
    // the end of the test.
    UserDefaults::standard().setObject("BookAttributes", QVariantMap{{"BookTypeKey", "HC"}, {"SizeKey", "A4"},
                                                                     {"PageKey", "P8"}, {"FinishKey", "GL"},
                                                                     {"ColorSpaceKey", "sRGB"}});
    std::unique_ptr<KROAlbumObject> album =
        KROAlbumObject::albumWithSpecXml(KROUtilsPaths::xmlOriginalRootFolderPath() + "/books/hc_a4.xml");
    ASSERT_TRUE(album);
    // Pages 0 and 1 are indexed directly below, so a shorter book has to stop the test here.
    ASSERT_GE(album->pageObjects().size(), 2u);
    album->setFileId("BOOK-1");
    QStringList pageIds;
    // Each page gets its own identifier, P0, P1 and so on, so the joined text checked below also
    // proves the page order.
    for (size_t i = 0; i < album->pageObjects().size(); ++i) {
        album->pageObjects()[i]->setFileId(QString("P%1").arg(i));
        pageIds.append(QString("P%1").arg(i));
    }
    const QString picture = "/pictures/sea.jpg";
    // The count is of uses, not of pages: two boxes on page 0 and one on page 1 give 3, while the
    // other picture and the empty box add nothing.
    album->pageObjects()[0]->addObjectNotUpdate(boxWithPicture(picture));
    album->pageObjects()[0]->addObjectNotUpdate(boxWithPicture(picture));
    album->pageObjects()[0]->addObjectNotUpdate(boxWithPicture("/pictures/other.jpg"));
    album->pageObjects()[0]->addObjectNotUpdate(boxWithPicture(QString()));
    album->pageObjects()[1]->addObjectNotUpdate(boxWithPicture(picture));

    KROAppllicationDelegate delegate;
    // The delegate owns the album from here on and the local pointer is empty, so later steps go
    // through albumObject().
    delegate.setAlbumObject(std::move(album));
    EXPECT_EQ(delegate.existImagePathNumFromAlbum(picture), 3);
    EXPECT_EQ(delegate.existImagePathNumFromAlbum("/pictures/none.jpg"), 0);
    EXPECT_EQ(delegate.getSystemValue("krodatafileid"), "BOOK-1");
    EXPECT_EQ(delegate.getSystemValue("kropagefileid"), pageIds.join(','));
    EXPECT_EQ(static_cast<AppServices&>(delegate).getAlbumObject(), delegate.albumObject());

    delegate.albumObject()->deleteAlbum();
    EXPECT_EQ(delegate.getSystemValue("kropagefileid"), "");
    UserDefaults::standard().remove("BookAttributes");
}

} // namespace
