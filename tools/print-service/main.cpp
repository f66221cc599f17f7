// The sample print service on this machine:
//   lumora-print-service [--port N] [--data DIR] [--uploads DIR] [--order-fault CMD=KIND]...
//                        [--hold CMD,CMD...]
// Listens on 127.0.0.1 only (port 18080 unless told; 0 picks a free one), answers from DIR (the
// source tree's data folder unless told), keeps order uploads in the upload folder ("uploads" in
// a new temporary folder unless told; named on standard error), prints its address as the first
// line and runs until SIGTERM or SIGINT. --order-fault makes an order command refuse, answer
// with no document or never answer (KIND refuse, unreadable, silent). --hold makes the interface
// commands named accept and wait without answering until the service gets SIGUSR1 (a stalled
// service, released at will).
#include "PrintService.h"
#include "PrintServiceOrders.h"

#include "platform/BuildPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <pthread.h>

namespace {

constexpr int kDefaultPort = 18080;

int printServiceUsage()
{
    std::fprintf(stderr, "usage: lumora-print-service [--port N] [--data DIR] [--uploads DIR] [--order-fault CMD=KIND] [--hold CMD,...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // The signals are taken by sigwait below; the service's threads inherit the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    int port = kDefaultPort;
    QString data = QString::fromUtf8(LUMORA_SOURCE_DATA_DIR);
    QString uploads;
    QStringList faults;
    QStringList held;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if ((a == QLatin1String("--uploads") || a == QLatin1String("--order-fault")) && i + 1 < arguments.size()) {
            (a == QLatin1String("--uploads") ? static_cast<void>(uploads = arguments[++i])
                                             : static_cast<void>(faults.append(arguments[++i])));
            continue;
        }
        if (a == QLatin1String("--hold") && i + 1 < arguments.size()) {
            held = arguments[++i].split(QLatin1Char(','), Qt::SkipEmptyParts);
            if (held.isEmpty())
                return printServiceUsage();
            continue;
        }
        if ((a == QLatin1String("--port") || a == QLatin1String("--data")) && i + 1 < arguments.size()) {
            const QString value = arguments[++i];
            if (a == QLatin1String("--data")) {
                data = value;
                continue;
            }
            bool ok = false;
            port = value.toInt(&ok);
            if (!ok || port < 0 || port > 65535)
                return printServiceUsage();
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::printf("usage: lumora-print-service [--port N] [--data DIR]\n");
            return 0;
        } else {
            return printServiceUsage();
        }
    }
    if (!QDir(data).exists()) {
        std::fprintf(stderr, "lumora-print-service: no data folder %s\n", data.toLocal8Bit().constData());
        return 1;
    }

    lumora::printservice::PrintService service(data);
    // Uploads never land in the data folder the service answers from.
    QTemporaryDir ownFolder(QDir::tempPath() + QStringLiteral("/lumora-print-service-XXXXXX"));
    if (uploads.isEmpty()) {
        ownFolder.setAutoRemove(false);
        uploads = ownFolder.path() + QStringLiteral("/uploads");
    }
    if (!QDir().mkpath(uploads)) {
        std::fprintf(stderr, "lumora-print-service: cannot make the upload folder %s\n", uploads.toLocal8Bit().constData());
        return 1;
    }
    service.orders().setUploadFolder(QDir(uploads).absolutePath());
    for (const QString& fault : faults)
        if (!service.orders().setFaultFromText(fault))
            return printServiceUsage();
    if (!held.isEmpty())
        service.holdReplies(true, held);
    if (!service.start(port)) {
        std::fprintf(stderr, "lumora-print-service: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("%s\n", service.baseUrl().toUtf8().constData());
    std::fflush(stdout);
    std::fprintf(stderr, "lumora-print-service: uploads in %s\n", QDir(uploads).absolutePath().toLocal8Bit().constData());

    int received = 0;
    while (sigwait(&stopSignals, &received) == 0 && received == SIGUSR1)
        service.holdReplies(false);
    service.stop();
    return 0;
}
