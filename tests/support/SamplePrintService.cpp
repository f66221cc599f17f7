/*
 * Runs a PrintService over a temporary folder that belongs to one instance. The constructor fills
 * the folder and hands its path to the service, start() opens the port, and the URL methods read
 * that port, so they are of use only after start(). Tests shape the replies by writing below the
 * same folder and read back what arrived from the service's request log.
 */
#include "support/SamplePrintService.h"

#include "platform/BuildPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace lumora::testing {

SamplePrintService::SamplePrintService()
{
    const QString shipped = QString::fromUtf8(LUMORA_SOURCE_DATA_DIR) + QStringLiteral("/service");
    QDirIterator it(shipped, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The path below the shipped folder is kept: "a/b.xml" there becomes "service/a/b.xml"
        // here. QFile::copy creates no folders, so mkpath has to come first.
        const QString copy = dir_.path() + QStringLiteral("/service/") + QDir(shipped).relativeFilePath(file);
        QDir().mkpath(QFileInfo(copy).absolutePath());
        QFile::copy(file, copy);
    }
    QDir().mkpath(dir_.path() + QStringLiteral("/root"));
    service_ = std::make_unique<printservice::PrintService>(dir_.path());
}

// Stops the service while its folder still exists: dir_ is declared before service_, so it is
// destroyed after it.
SamplePrintService::~SamplePrintService() { service_->stop(); }

bool SamplePrintService::start() { return service_->start(0); }

QString SamplePrintService::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(service_->port()).arg(path);
}

QString SamplePrintService::interfaceUrl() const { return url(QStringLiteral("/if.php")); }

QString SamplePrintService::orderUrl() const { return url(QStringLiteral("/order")); }

QString SamplePrintService::write(const QString& relativePath, const QByteArray& bytes) const
{
    const QString path = dir_.path() + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}

void SamplePrintService::sellProducts(const QStringList& productCodes, const QStringList& optionCodes) const
{
    QByteArray index = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<bookindex>\n";
    for (const QString& code : productCodes)
        index += "  <product booktype=\"HC\" size=\"A4\" page=\"P8\" finish=\"GL\" code=\"" + code.toUtf8()
                 + "\" booktype_name=\"Test book\" cover_name=\"\" finish_name=\"\"><price min=\"1\">2000</price>"
                   "<price min=\"10\">1800</price></product>\n";
    // The index is written anew, so a second call drops the products of the first, whereas options
    // are added to those already in their file.
    write(QStringLiteral("root/bookindex.xml"), index + "</bookindex>\n");
    if (optionCodes.isEmpty())
        return;
    QFile file(dir_.path() + QStringLiteral("/service/order_get_options.xml"));
    QByteArray options = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<r result=\"0\"></r>");
    file.close();
    QByteArray items;
    for (const QString& code : optionCodes)
        items += "<item sort_no=\"9\" goods_cd=\"" + code.toUtf8()
                 + "\" option_name=\"Test option\" option_group=\"\" unitprice_without_tax=\"500\" max_copycount=\"10\" "
                   "img_url=\"\"/>\n";
    // The items must go before the last closing tag to stay inside the root element; in the
    // fallback text that is offset 14.
    options.insert(options.lastIndexOf("</r>"), items);
    write(QStringLiteral("service/order_get_options.xml"), options);
}

QStringList SamplePrintService::interfaceRequests() const
{
    QStringList requests;
    // Cutting four characters removes "GET ", so "GET /if.php?a=1" is returned as "/if.php?a=1".
    for (const QString& entry : service_->requestLog())
        if (entry.startsWith(QLatin1String("GET /if.php")))
            requests.append(entry.mid(4));
    return requests;
}

QByteArray SamplePrintService::systemSettings() const
{
    return "[URL]\nLINK=" + interfaceUrl().toUtf8() + "\nORDER=" + orderUrl().toUtf8() + "\n";
}

} // namespace lumora::testing
