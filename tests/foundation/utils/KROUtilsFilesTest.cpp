/*
 * Exercises the helpers that look at files and text: telling a file's kind from its name and
 * leading bytes, reading id and version from an XML root tag, scanning folders for definition
 * files, digests, temporary names and URL encoding. Test files are written into a TempDir local to
 * the test, so those cases do not meet. The folder scan gathers the same id and version pair that
 * GetVersionAndId reads, and settles duplicates with a check on the earlier file. URL encoding
 * reads its replacement table from the shared FakeAppServices, so that test resets it before and
 * after use.
 */
#include "foundation/codec/KROSha256.h"
#include "foundation/utils/KROUtils.h"
#include "platform/StandardFolders.h"
#include "support/FakeAppServices.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace lumora;
using lumora::testing::FakeAppServices;
using lumora::testing::TempDir;

namespace {

// Encodes a real picture in memory through Qt's JPEG writer, so the kind checks meet a genuine
// header. It needs JPEG support in the Qt installation that runs the tests.
QByteArray jpegBytes()
{
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPEG");
    return bytes;
}

// Builds the opening box of an ISO media file: a 32-bit big-endian size, the type, the major
// brand, a four-byte minor version and the compatible brands. The size counts its own four bytes,
// so ftyp("heic", "mif1heic") is 4 + 4 + 4 + 8 = 20, plus 4, written as 0, 0, 0, 24.
QByteArray ftyp(const QByteArray& major, const QByteArray& compatible)
{
    QByteArray box = "ftyp" + major + QByteArray(4, '\0') + compatible;
    const int size = int(box.size()) + 4;
    // Begins with a one-byte QByteArray so that the following chars are appended; char + char
    // alone would be integer addition. The casts keep the low eight bits of each shifted value.
    return QByteArray(1, char(size >> 24)) + char(size >> 16) + char(size >> 8) + char(size) + box;
}

} // namespace

TEST(KROUtilsFiles, KindsByNameAndByContent)
{
    TempDir tmp;
    const QByteArray jpeg = jpegBytes();
    const QString jpegNamedPng = tmp.write("photo.png", jpeg);
    EXPECT_TRUE(KROUtils::isImageFileWithUti(jpegNamedPng)); // its name says PNG
    EXPECT_TRUE(KROUtils::isJpegFileWithUti(jpegNamedPng));  // its content is JPEG
    EXPECT_FALSE(KROUtils::isPngFileWithUti(jpegNamedPng));

    const QString heic = tmp.write("IMG_0001.HEIC", ftyp("heic", "mif1heic"));
    EXPECT_TRUE(KROUtils::isImageFileWithUti(heic));
    EXPECT_TRUE(KROUtils::isHeicFileWithUti(heic));
    // The major brand decides between the two related kinds: mif1 gives the general HEIF type,
    // heic the HEIC one.
    EXPECT_EQ(KROUtils::getUtiForImage(tmp.write("still.heif", ftyp("mif1", "mif1"))), "public.heif");
    // An ftyp box alone is not enough, as MP4 video opens with one too.
    EXPECT_FALSE(KROUtils::isHeicFileWithUti(tmp.write("movie.mp4", ftyp("isom", "isommp41"))));

    // The explicit length keeps the zero bytes, which would otherwise end the literal after three
    // characters.
    const QString tiff = tmp.write("scan.TIF", QByteArray("II*\0\x08\0\0\0", 8));
    EXPECT_TRUE(KROUtils::isTiffFileWithUti(tiff));
    EXPECT_FALSE(KROUtils::isImageFileWithUti(tiff)); // not a picture for the system
    EXPECT_FALSE(KROUtils::isImageFileWithUti(tmp.write("anim.gif", "GIF89a....")));
    // The name says nothing useful here, so the eight signature bytes must decide. Four filler
    // bytes bring the length to 12.
    EXPECT_TRUE(KROUtils::isPngFileWithUti(tmp.write("x.bin", QByteArray("\x89PNG\r\n\x1A\n....", 12))));
    EXPECT_TRUE(KROUtils::isBmpFileWithUti(tmp.write("x.bmp", "BM" + QByteArray(40, '\0'))));
    EXPECT_EQ(KROUtils::getUtiForImage(tmp.write("layers.psd", "8BPS\0\1")), "com.adobe.photoshop-image");
    // Content that matches no known signature gives an empty type, even under a .jpg name.
    EXPECT_EQ(KROUtils::getUtiForImage(tmp.write("text.jpg", "hello")), QString());

    // The project kinds go by extension, ignoring case; the content is just "x".
    EXPECT_TRUE(KROUtils::isKRO2ProjectFileWithUti(tmp.write("Book.KVD", "x")));
    EXPECT_TRUE(KROUtils::isKRO2PageFileWithUti(tmp.write("page.Kvp", "x")));
    EXPECT_TRUE(KROUtils::isKRO2TemplateProjectFileWithUti(tmp.write("t.LORTemplate", "x")));
    EXPECT_FALSE(KROUtils::isKRO2ProjectFileWithUti(tmp.write("page2.kvp", "x")));
    EXPECT_TRUE(KROUtils::isPdfFileWithUti(tmp.write("order.PDF", "%PDF")));
    EXPECT_EQ(KROUtils::getUti(tmp.file("missing.jpg")), QString());

    // Links are resolved first.
    ::symlink(QFile::encodeName(jpegNamedPng).constData(), QFile::encodeName(tmp.file("link.kvd")).constData());
    // Judged by the link's own name, this would be a project file and not a picture.
    EXPECT_TRUE(KROUtils::isImageFileWithUti(tmp.file("link.kvd")));
    // Matching climbs the type hierarchy: a JPEG is a kind of image, and one fitting entry in the
    // list is enough. The next line shows that it does not work downwards.
    EXPECT_TRUE(KROUtils::isMatchUtiTypes("public.jpeg", {"com.adobe.pdf", "public.image"}));
    EXPECT_FALSE(KROUtils::isMatchUtiAType("public.image", "public.jpeg"));
}

TEST(KROUtilsFiles, SystemVersion)
{
    const QString version = KROUtils::getOSVersionFromSystemFile();
    const QString full = KROUtils::getSystemVersionString();
    // The expectation is derived from the host's own version, so the test runs on any system. A
    // version of three parts is kept, and a shorter one such as 22.04 must become 22.04.0.
    if (version.split('.').size() == 3)
        EXPECT_EQ(full, version);
    else
        EXPECT_EQ(full, version + ".0");
    // An equal version counts as ordered, so this works as "the system is at least this version".
    EXPECT_TRUE(KROUtils::isOSVersionOrderedAscending(version));
    EXPECT_TRUE(KROUtils::isOSVersionOrderedAscending("0.1"));
    EXPECT_FALSE(KROUtils::isOSVersionOrderedAscending("99999"));
}

TEST(KROUtilsFiles, VersionAndIdComeFromTheRootStartTag)
{
    TempDir tmp;
    // Both attributes must sit on the root's start tag. The first row also has a version in the
    // XML declaration, which must not be taken for the root's 1.0.3, and its root is never closed,
    // so a full parse would fail. An attribute on an inner element does not count. In the last row
    // the id runs on to the next quote and swallows "version=", leaving no version attribute to
    // find.
    struct Case {
        const char* text;
        const char* id; // nullptr: not found
        const char* version;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<bookindex id=\"BOOKINDEX_T1\" version=\"1.0.3\" checksum=\"x\">",
         "BOOKINDEX_T1", "1.0.3"},
        // Names that contain "id" before the attribute, and values past the first 256 bytes.
        {"<!-- guide: valid width --><lang width=\"1\" version='2.1' id='LANG'/>", "LANG", "2.1"},
        {"\xEF\xBB\xBF<!DOCTYPE x [<!ENTITY a \"b\">]><x id=\"X\" version=\"3\">", "X", "3"},
        {"<a id=\"only\">", nullptr, nullptr},
        {"<a version=\"1\"><b id=\"inner\"/></a>", nullptr, nullptr},
        {"not xml id=\"a\" version=\"b\"", nullptr, nullptr},
        {"<a id=\"unterminated version=\"1\">", nullptr, nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = tmp.write(QString("f%1.xml").arg(n++), c.text);
        // The marker text shows that a failed read leaves the caller's variables alone.
        QByteArray id = "unchanged", version = "unchanged";
        const bool ok = GetVersionAndId(path, &id, &version);
        EXPECT_EQ(ok, c.id != nullptr) << c.text;
        EXPECT_EQ(id, c.id ? QByteArray(c.id) : QByteArray("unchanged")) << c.text;
        if (c.version) {
            EXPECT_EQ(version, QByteArray(c.version));
        }
    }
    // The padding moves the attributes more than 300 bytes into the file, so one small read would
    // miss them.
    const QString longTag = tmp.write("long.xml", "<root " + QByteArray(300, ' ') + "id=\"L\" version=\"9\">");
    QString id, version;
    EXPECT_TRUE(KROUtils::getXmlFileVersion(longTag, &id, &version));
    EXPECT_EQ(id, "L");
    EXPECT_EQ(version, "9");
    QByteArray longId;
    // The search has a limit: a start tag of over 5000 bytes is given up and reported as not
    // found.
    EXPECT_FALSE(GetVersionAndId(tmp.write("huge.xml", "<r id=\"" + QByteArray(5000, 'a') + "\" version=\"1\">"),
                                 &longId, nullptr));
}

TEST(KROUtilsFiles, FolderVersionScanVisitsEachFileOnceAndKeepsVerifiedDuplicates)
{
    TempDir tmp;
    tmp.write("a/office.xml", "<office id=\"OFFICE\" version=\"1.0\">");
    tmp.write("b/office.XML", "<office id=\"OFFICE\" version=\"2.0\">");
    tmp.write("b/c/deep.xml", "<x id=\"DEEP\" version=\"5\">");
    tmp.write("b/notes.txt", "<x id=\"TXT\" version=\"5\">");
    tmp.write("broken.xml", "<x id=\"BROKEN\">");

    // Records which paths the scan hands to the check, so the test can count the calls as well as
    // see the outcome.
    QStringList verified;
    const auto accept = [&](const QString& path) {
        verified << path;
        return true;
    };
    // The upper-case .XML is scanned too, while notes.txt and the file without a version are left
    // out. OFFICE turns up twice, and the check is asked about the file found first: accepting it
    // keeps 1.0, and refusing it, as in the second scan below, lets 2.0 take over. DEEP has no
    // rival and is never checked.
    QVariantMap versions = KROUtils::getXmlFileVersionForDirectory(tmp.path(), accept);
    EXPECT_EQ(versions.keys(), QStringList({"DEEP", "OFFICE"}));
    EXPECT_EQ(versions["OFFICE"].toMap()["file_version"].toString(), "1.0");
    EXPECT_EQ(versions["OFFICE"].toMap()["file_path"].toString(), tmp.file("a/office.xml"));
    EXPECT_EQ(verified, QStringList({tmp.file("a/office.xml")})); // one duplicate, one check

    versions = KROUtils::getXmlFileVersionForDirectory(tmp.path(), [](const QString&) { return false; });
    EXPECT_EQ(versions["OFFICE"].toMap()["file_version"].toString(), "2.0");
    EXPECT_EQ(versions["DEEP"].toMap()["file_path"].toString(), tmp.file("b/c/deep.xml"));
    EXPECT_TRUE(KROUtils::getXmlFileVersionForDirectory(tmp.file("missing"), accept).isEmpty());
}

TEST(KROUtilsFiles, FolderVersionScanChecksTheDefinitionFilesOwnDigest)
{
    TempDir tmp;
    // As long as a SHA-256 digest in hex: 32 bytes, 64 digits.
    const QByteArray placeholder(64, 'X');
    const QString signedFile =
        tmp.write("a/office.xml", "<office id=\"OFFICE\" version=\"1.0\" checksum=\"" + placeholder + "\"/>");
    ASSERT_TRUE(KROSha256::writeXmlSHA256(signedFile));
    tmp.write("b/office.xml", "<office id=\"OFFICE\" version=\"2.0\" checksum=\"" + placeholder + "\"/>");
    // With no check passed in, the scan verifies the file's own digest. The signed first file
    // passes, so the higher version number in b does not matter.
    EXPECT_EQ(KROUtils::getXmlFileVersionForDirectory(tmp.path())["OFFICE"].toMap()["file_version"].toString(), "1.0");

    // Overwrites the signed file with an unsigned one. The file in b is unsigned as well, yet it
    // wins, because only the earlier of two duplicates is verified.
    tmp.write("a/office.xml", "<office id=\"OFFICE\" version=\"1.5\" checksum=\"" + placeholder + "\"/>");
    EXPECT_EQ(KROUtils::getXmlFileVersionForDirectory(tmp.path())["OFFICE"].toMap()["file_version"].toString(), "2.0")
        << "an unsigned first file gives way to the later one";
}

TEST(KROUtilsFiles, TempPathsUuidsAndDigests)
{
    const QString run = StandardFolders::runTemporaryFolder();
    const QString icc = KROUtils::tempFilePath("icc");
    EXPECT_TRUE(icc.startsWith(run + "/"));
    EXPECT_TRUE(icc.endsWith(".icc"));
    const QString bare = KROUtils::tempFilePath();
    // Expects an upper-case UUID right at the end, so a call without an extension must not leave a
    // dot behind.
    EXPECT_TRUE(QRegularExpression("/[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$").match(bare).hasMatch())
        << bare.toStdString();
    EXPECT_NE(KROUtils::tempFilePath(), bare);

    TempDir tmp;
    EXPECT_EQ(KROUtils::getMD5(tmp.write("abc", "abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(KROUtils::getMD5(tmp.write("empty", "")), "d41d8cd98f00b204e9800998ecf8427e");
    // An odd length, so reading in blocks of any even size ends with a partial one, which must be
    // hashed at its true length.
    const QByteArray big(300 * 1024 + 7, 'q');
    EXPECT_EQ(KROUtils::getMD5(tmp.write("big", big)),
              QString::fromLatin1(QCryptographicHash::hash(big, QCryptographicHash::Md5).toHex()));
    EXPECT_EQ(KROUtils::getMD5(tmp.file("missing")), QString()); // not the digest of no data
}

TEST(KROUtilsFiles, EncodeURIComponentAppliesReplaceTableThenPercentEncodes)
{
    auto& fake = FakeAppServices::shared();
    fake.reset();
    EXPECT_EQ(KROUtils::encodeURIComponent(QString()), QString());
    // Stricter than JavaScript's function of the same name, which leaves ! * ' ( ) as they are.
    // Besides letters and digits only ~ - . _ stay plain.
    EXPECT_EQ(KROUtils::encodeURIComponent("a b!*'();:@&=+$,/?%#[]~-._"),
              "a%20b%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D~-._");
    EXPECT_EQ(KROUtils::encodeURIComponent("é"), "%C3%A9");

    // The two lists are paired by position: the wave dash with the fullwidth tilde, & with "and".
    // Replacement has to run before encoding, since & would by then be %26 and no longer match.
    fake.systemSettings["REPLACE"] = QVariantMap{{"OLD", "〜,&,x"}, {"NEW", "～,and"}};
    EXPECT_EQ(KROUtils::encodeURIComponent("A&B〜x"), "AandB%EF%BD%9Ex"); // "x" has no partner
    EXPECT_EQ(KROUtils::encodeURIComponentEncodingType("あ&", "Shift_JIS"), "%82%A0and");
    // Shift_JIS has no form for this character, and the whole result is then empty rather than
    // partly encoded.
    EXPECT_EQ(KROUtils::encodeURIComponentEncodingType("😀", "Shift_JIS"), QString());
    fake.reset();
}

TEST(KROUtilsFiles, SmallQueries)
{
    EXPECT_EQ(KROUtils::escapeXmlString("a<b"), "a&lt;b");
    // The & must not be escaped a second time inside entities already produced, or < would end up
    // as &amp;lt;. The backslash is doubled, which XML itself does not ask for.
    EXPECT_EQ(KROUtils::escapeXmlString("\"'&<>\\x"), "&quot;&apos;&amp;&lt;&gt;\\\\x");
    EXPECT_EQ(KROUtils::escapeXmlString(""), "");

    // Only listed codes are translated. p29 is not one of them and comes back unchanged, not
    // upper-cased.
    EXPECT_EQ(KROUtils::GetNewBookPage("p28"), "P28");
    EXPECT_EQ(KROUtils::GetNewBookPage("p100"), "P100");
    EXPECT_EQ(KROUtils::GetNewBookPage("p29"), "p29");
    EXPECT_EQ(KROUtils::GetNewBookFinish("gloss"), "GLOSS");
    EXPECT_EQ(KROUtils::GetNewBookFinish("NEW"), "NEW");
    EXPECT_EQ(KROUtils::GetNewBookType("unknown"), "unknown");

    const QVariantMap index{{"Product",
                             QVariantList{QVariantMap{{"BookType_Code", "HARD"},
                                                      {"BookSize_Code", "A4"},
                                                      {"Page_Code", "P20"},
                                                      {"Finishing_Code", "GLOSS"},
                                                      {"ProductCode", "H-A4-20"},
                                                      {"ProductPriceArray", QVariantList{QVariantMap{{"Price", "3000"}}}}}}}};
    const auto product = KROUtils::bookProductDict(index, "HARD", "A4", "P20", "GLOSS");
    ASSERT_TRUE(product);
    // The four codes used for the search are dropped from the result, leaving the rest of the
    // entry.
    EXPECT_EQ(product->keys(), QStringList({"ProductCode", "ProductPriceArray"}));
    // Two kinds of failure are kept apart: codes that match no product give an empty map, while
    // null codes give no result at all.
    EXPECT_EQ(KROUtils::bookProductDict(index, "HARD", "A4", "P20", "MATTE"), QVariantMap());
    EXPECT_FALSE(KROUtils::bookProductDict(index, QString(), QString(), QString(), "GLOSS"));

    // Pins the unit to bytes: a count in kilobytes would fall short of this unless the process
    // used over a gigabyte.
    EXPECT_GT(KROUtils::currentUsingMemory(), 1024 * 1024);
    EXPECT_TRUE(KROUtils::openInformationWindow({}));
    // Paths that do not exist are not reported as a failure.
    EXPECT_TRUE(KROUtils::openInformationWindow({"/nonexistent/lumora/a", "/nonexistent/lumora/b"}));
    // The font chosen depends on the machine, so the test only asks for some name.
    EXPECT_FALSE(KROUtils::fontNameForString("Hello world").isEmpty());
    EXPECT_EQ(KROUtils::fontNameForString(QString()), QString());
}
