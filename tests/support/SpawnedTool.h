#pragma once

// Runs a checking tool (qpdf, pdftoppm) or a child test run from a test whose process already has
// threads: the program is started with posix_spawn, so this process is never forked and no code of
// ours runs in a copy of it. QProcess is no choice under ThreadSanitizer either: Qt starts its
// children with a clone that shares this process's memory, and the sanitizer's hooks run in that
// child spoil the parent's bookkeeping, which then reports hand-offs it has seen as races.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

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

// A program that runs beside the test (a server), started as runSpawnedTool starts its tools: the
// test reads its standard output line by line while it runs and ends it with a signal. Its
// standard error goes to the test's.
class SpawnedProgram {
public:
    SpawnedProgram(const QString& program, const QStringList& arguments);
    ~SpawnedProgram(); // kills the program if it still runs
    SpawnedProgram(const SpawnedProgram&) = delete;
    SpawnedProgram& operator=(const SpawnedProgram&) = delete;

    bool started() const { return pid_ > 0; }
    // The next line of its output without the line end; nothing at the end of its output or past
    // the time limit.
    std::optional<QString> readLine(int timeoutMilliseconds);
    // Sends `signal` and waits for the program to end (killed past the time limit); the result
    // holds the standard output not yet read.
    SpawnedToolResult stop(int signal, int timeoutMilliseconds);

private:
    pid_t pid_ = -1;
    int output_ = -1;
    QByteArray pending_;
    QString error_;
};

} // namespace lumora::testing
