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
        const QString copy = dir_.path() + QStringLiteral("/service/") + QDir(shipped).relativeFilePath(file);
        QDir().mkpath(QFileInfo(copy).absolutePath());
        QFile::copy(file, copy);
    }
    QDir().mkpath(dir_.path() + QStringLiteral("/root"));
    service_ = std::make_unique<printservice::PrintService>(dir_.path());
}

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

QStringList SamplePrintService::interfaceRequests() const
{
    QStringList requests;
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
