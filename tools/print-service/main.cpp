// The sample print service on this machine:
//   lumora-print-service [--port N] [--data DIR]
// Listens on 127.0.0.1 only (port 18080 unless told; 0 picks a free one), answers from DIR (the
// source tree's data folder unless told), prints its address as the first line and runs until
// SIGTERM or SIGINT.
#include "PrintService.h"

#include "platform/BuildPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <pthread.h>

namespace {

constexpr int kDefaultPort = 18080;

int printServiceUsage()
{
    std::fprintf(stderr, "usage: lumora-print-service [--port N] [--data DIR]\n");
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
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    int port = kDefaultPort;
    QString data = QString::fromUtf8(LUMORA_SOURCE_DATA_DIR);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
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
    if (!service.start(port)) {
        std::fprintf(stderr, "lumora-print-service: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("%s\n", service.baseUrl().toUtf8().constData());
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    service.stop();
    return 0;
}
