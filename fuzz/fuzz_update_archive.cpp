// Feeds arbitrary bytes as a software-update archive to the extraction, into a scratch folder:
// whatever it holds, nothing is written outside the folder, and a refused archive leaves nothing.
#include "FuzzFile.h"

#include "app/service/KROUpdateWindowController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString archive = lumora::fuzz::scratchPath(".zip");
    const QString parent = lumora::fuzz::scratchPath("-out");
    const QString folder = parent + QStringLiteral("/Lumora Editor 1.0");
    QFile file(archive);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    QDir().mkpath(parent);
    lumora::KROUpdateWindowController::Refusal why{};
    const bool extracted = lumora::KROUpdateWindowController::extractArchive(archive, folder, nullptr, {}, &why);
    // Only the folder itself may be beside it, and only after a success.
    const QStringList beside = QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (beside != (extracted ? QStringList{QStringLiteral("Lumora Editor 1.0")} : QStringList()))
        std::abort();
    QDir(parent).removeRecursively();
    QFile::remove(archive);
    return 0;
}
