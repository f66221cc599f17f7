#pragma once

// Runs a checking tool (qpdf, pdftoppm) from a test whose process already has threads: the tool
// is started with posix_spawn, so this process is never forked and no code of ours runs in a
// copy of it.
#include <QString>
#include <QStringList>

namespace lumora::testing {

struct SpawnedToolResult {
    int exitCode = -1;   // -1: not started, killed by a signal or past the time limit
    QString output;      // standard output and standard error together
};

// `program` is looked up on PATH; the tool is killed after `timeoutMilliseconds`.
SpawnedToolResult runSpawnedTool(const QString& program, const QStringList& arguments, int timeoutMilliseconds = 120000);

} // namespace lumora::testing
