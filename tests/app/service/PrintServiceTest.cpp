// The sample print service itself: its shipped replies are coherent with the files it serves,
// and no request reaches a file outside its folders.
#include "app/service/DefineFileUpdateWindowController.h"
#include "app/delegate/KROAppllicationDelegate.h"
#include "services/KROServiceQuery.h"

#include "PrintService.h"
#include "foundation/codec/KROSha256.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/BuildPaths.h"
#include "platform/UserDefaults.h"
#include "platform/XmlDocument.h"
#include "platform/net/HttpClient.h"
#include "support/SamplePrintService.h"
#include "support/SpawnedTool.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <csignal>

#include <gtest/gtest.h>

using namespace lumora;
using lumora::testing::SamplePrintService;
using lumora::testing::TempDir;

namespace {

// Runs the sample print service on the shipped data folder, in process and as a separate program,
// and checks its replies against the files on disk. Two tests query the running service and
// compare SHA-256 sums, one by downloading what the replies name, the other by comparing the
// generated list with the shipped root folder and then asking the definition-update check. Another
// probes paths that lead outside the served folders. Where port 0 is passed, the address is taken
// from the service, or from the program's first line, after the start.
QString shippedData() { return QString::fromUtf8(LUMORA_SOURCE_DATA_DIR); }

// Every file a shipped reply names (pictures, the update archive) downloads and matches the
// checksum beside it.
TEST(PrintService, ShippedRepliesNameFilesThatMatchTheirChecksums)
{
    printservice::PrintService service(shippedData());
    ASSERT_TRUE(service.start(0));
    const QString base = service.baseUrl() + "if.php";
    const net::HttpClient client;
    TempDir temp;
    int checked = 0;
    for (const char* command : {"GETIMAGE", "GETBANNER", "NEWS", "PGUPD"}) {
        const std::optional<QByteArray> reply =
            KROServiceQuery::send(KROServiceQuery::queryUrl(base, command, {}, "1.7.0.0"));
        ASSERT_TRUE(reply) << command;
        // The GET replies arrive in Shift_JIS and are turned into UTF-8 before parsing; NEWS and
        // PGUPD are parsed as received.
        const QByteArray text = QByteArray(command).startsWith("GET") ? *KROServiceQuery::utf8FromShiftJis(*reply) : *reply;
        const std::unique_ptr<XmlDocument> doc = XmlDocument::fromData(text);
        ASSERT_TRUE(doc) << command;
        for (const XmlNode& node : doc->nodesForXPath("//*[@checksum]")) {
            // Banners and news carry the picture in "img" ("url" is their page); pictures in "url".
            const QString url = node.attributeForName("img").isEmpty() ? node.attributeForName("url")
                                                                        : node.attributeForName("img");
            // The running number gives each download its own file. The ".png" ending has no
            // bearing on the result, even for the archive, because only the bytes are hashed.
            const QString file = temp.file(QString::number(checked) + ".png");
            ASSERT_TRUE(client.download(url, file).ok()) << url.toStdString();
            EXPECT_EQ(KROSha256::getFileSha256(file).toStdString(), node.attributeForName("checksum").toStdString())
                << url.toStdString();
            ++checked;
        }
    }
    // A reply without checksum attributes would pass the loop unnoticed; this floor shows that
    // files really were compared.
    EXPECT_GE(checked, 5);
}

// The list made from "root" names every definition file at its own version: a user whose
// folder is a copy of the shipped one has nothing to renew.
TEST(PrintService, GeneratedDefinitionListMatchesTheShippedRoot)
{
    printservice::PrintService service(shippedData());
    ASSERT_TRUE(service.start(0));
    const std::optional<QByteArray> list = KROServiceQuery::send(service.baseUrl() + "if.php?CMD=XMLUPD");
    ASSERT_TRUE(list);
    const std::unique_ptr<XmlDocument> doc = XmlDocument::fromData(*list);
    ASSERT_TRUE(doc);
    const std::vector<XmlNode> files = doc->nodesForXPath("/update/check/*");
    EXPECT_GE(files.size(), 5u);
    for (const XmlNode& file : files) {
        const std::vector<XmlNode> items = file.childElements();
        ASSERT_EQ(items.size(), 1u);
        // The target is appended directly after "/root", so it has to start with a slash to land
        // inside that folder.
        const QString local = shippedData() + "/root" + items[0].attributeForName("target");
        EXPECT_EQ(KROSha256::getFileSha256(local), items[0].attributeForName("checksum")) << local.toStdString();
    }

    const QString root = KROUtilsPaths::xmlRootFolderPath();
    // QFile::copy does not overwrite and creates no folders, so the destination is emptied first
    // and mkpath runs before each copy; otherwise a leftover file would fail the assertion.
    QDir(root).removeRecursively();
    QDirIterator it(shippedData() + "/root", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = root + "/" + QDir(shippedData() + "/root").relativeFilePath(from);
        QDir().mkpath(QFileInfo(to).absolutePath());
        ASSERT_TRUE(QFile::copy(from, to));
    }
    TempDir temp;
    KROAppllicationDelegate delegate;
    // The LINK setting points the delegate at the service started above, so the update check below
    // compares the copied folder with the list just examined.
    ASSERT_TRUE(delegate.loadSystemSettingKROFromPath(
        temp.write("LORSystem.lor", "[URL]\nLINK=" + service.baseUrl().toUtf8() + "if.php\n")));
    UserDefaults::standard().setObject("language", QVariantMap{{"id", "en"}});
    UserDefaults::standard().setObject("office", QVariantMap{{"id", "LUM1"}});
    DefineFileUpdateWindowController window(delegate);
    EXPECT_EQ(window.checkDefineFileVersion(), 0);
    UserDefaults::standard().remove("language");
    UserDefaults::standard().remove("office");
    QDir(root).removeRecursively();
}

TEST(PrintService, RequestsStayInsideTheServedFolders)
{
    SamplePrintService sample;
    sample.write("root/ok.xml", "<ok/>");
    TempDir outside;
    outside.write("secret.xml", "secret");
    // The requested path of linked/secret.xml stays under root as text while the file lies
    // elsewhere, so a check of the path's characters alone would let it through.
    ASSERT_TRUE(QFile::link(outside.path(), sample.dataFolder() + "/root/linked"));
    ASSERT_TRUE(sample.start());
    const net::HttpClient client;
    // This succeeding request comes first to show that the service is up and serving root; without
    // it the failures below could have another cause.
    const net::HttpResponse ok = client.get(sample.url("/root/ok.xml"));
    EXPECT_TRUE(ok.ok());
    EXPECT_EQ(ok.body, "<ok/>");
    for (const char* path : {"/root/../service/news.xml", "/root/%2e%2e/service/news.xml", "/files/../news.xml",
                             "/root/linked/secret.xml", "/root/", "/root/nothing.xml", "/if.php?CMD=NOSUCH",
                             "/if.php?CMD=../news", "/if.php"}) {
        const net::HttpResponse response = client.get(sample.url(path));
        EXPECT_FALSE(response.ok()) << path;
        EXPECT_NE(response.body, "secret") << path;
    }
    sample.service().stop();
}

// The program: its address is its first line, it answers there, and SIGTERM ends it cleanly.
TEST(PrintService, ProgramPrintsItsAddressAndStopsOnTerm)
{
    lumora::testing::SpawnedProgram program(QString::fromUtf8(::lumora::testing::printServiceProgram()),
                                            {"--port", "0", "--data", shippedData()});
    ASSERT_TRUE(program.started());
    const std::optional<QString> line = program.readLine(10000);
    ASSERT_TRUE(line);
    const QString first = line->trimmed();
    EXPECT_TRUE(first.startsWith("http://127.0.0.1:") && first.endsWith("/")) << first.toStdString();
    // The prefix checked above is 17 characters and the closing slash one more, so a line of 23
    // characters yields mid(17, 5), a five-digit port.
    const int port = first.mid(17, first.size() - 18).toInt();
    EXPECT_GT(port, 0);
    const std::optional<QByteArray> news = KROServiceQuery::send(first + "if.php?CMD=NEWS");
    ASSERT_TRUE(news);
    EXPECT_TRUE(news->contains("result=\"0\""));
    // Unhandled, SIGTERM would kill the process by signal; exit code 0 shows that the program
    // catches it and leaves normally.
    const lumora::testing::SpawnedToolResult end = program.stop(SIGTERM, 10000);
    EXPECT_FALSE(end.timedOut);
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_TRUE(end.output.trimmed().isEmpty()) << end.output.toStdString();
}

} // namespace
