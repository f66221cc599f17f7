#pragma once

// Runs a checking tool (qpdf, pdftoppm) or a child test run from a test whose process already has
// threads: the program is started with posix_spawn, so this process is never forked and no code of
// ours runs in a copy of it. QProcess is no choice under ThreadSanitizer either: Qt starts its
// children with a clone that shares this process's memory, and the sanitizer's hooks run in that
// child spoil the parent's bookkeeping, which then reports hand-offs it has seen as races.
#include <QString>
#include <QStringList>

namespace lumora::testing {

struct SpawnedToolResult {
    int exitCode = -1;   // -1: not started, killed by a signal or past the time limit
    bool timedOut = false;
    QString output;      // standard output and standard error together
};

// `program` is looked up on PATH; the tool is killed after `timeoutMilliseconds`. `environment`
// ("NAME=value") is added to this process's environment, replacing a variable of the same name.
SpawnedToolResult runSpawnedTool(const QString& program, const QStringList& arguments, int timeoutMilliseconds = 120000,
                                 const QStringList& environment = {});

} // namespace lumora::testing
