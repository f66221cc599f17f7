/*
 * Starts child programs with their output on a pipe and collects it under a time limit. spawn()
 * sets up the pipe and the child, readSome() takes one portion of output, and finish() reads the
 * rest, reaps the child and forms the result. runSpawnedTool() does all this in one call, while
 * SpawnedProgram keeps the process id, the pipe and the unread bytes between calls until stop()
 * hands them to finish().
 */
#include "support/SpawnedTool.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

extern char** environ;

namespace lumora::testing {

namespace {

// Starts `program` with its standard output (and standard error too when `withErrors`, else the
// error stream stays this process's) on a pipe whose reading end goes to `output`. False with the
// reason in `error` when it cannot be started.
bool spawn(const QString& program, const QStringList& arguments, const QStringList& environment, bool withErrors,
           pid_t& pid, int& output, QString& error)
{
    // `words` owns the bytes that argv points into, as `variables` does for envp, so both must
    // live until posix_spawnp returns.
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        words.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> variables;
    for (char** entry = environ; *entry; ++entry) {
        const QByteArray variable(*entry);
        // The name keeps its "=", so an added "PATHS=x" does not replace "PATH=/bin", while
        // "PATH=x" does.
        const QByteArray name = variable.left(variable.indexOf('=') + 1);
        const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const QString& added) {
            return added.toLocal8Bit().startsWith(name);
        });
        if (!replaced)
            variables.push_back(variable);
    }
    for (const QString& added : environment)
        variables.push_back(added.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    int channel[2];
    // With O_CLOEXEC the child loses both original ends when the program starts; the copies made
    // by dup2 do not carry the flag and stay open as its output.
    if (pipe2(channel, O_CLOEXEC) != 0) {
        error = QStringLiteral("no pipe for %1").arg(program);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
    if (withErrors)
        posix_spawn_file_actions_adddup2(&actions, channel[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // This process must give up its writing end, or reading would never meet the end of the
    // output.
    close(channel[1]);
    if (started != 0) {
        close(channel[0]);
        // started() tests for a positive pid, so a failed start has to leave -1 here.
        pid = -1;
        error = QStringLiteral("%1 could not be started").arg(program);
        return false;
    }
    output = channel[0];
    return true;
}

enum class Read { Some, End, TimedOut };

// Appends what `fd` has to `into`, waiting at most until `clock` passes `timeoutMilliseconds`.
Read readSome(int fd, QByteArray& into, const QElapsedTimer& clock, int timeoutMilliseconds)
{
    for (;;) {
        // The limit covers all reads that share the clock: with 1000 ms allowed and 400 gone, poll
        // waits at most 600. Recomputing it in the loop keeps interrupted waits from extending it.
        const qint64 left = timeoutMilliseconds - clock.elapsed();
        if (left <= 0)
            return Read::TimedOut;
        pollfd wait{fd, POLLIN, 0};
        const int ready = poll(&wait, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return Read::TimedOut;
        if (ready < 0)
            return Read::End;
        char block[4096];
        const ssize_t got = read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        // A closed pipe also wakes poll; read then returns 0, which marks the end. Read errors
        // other than an interruption are treated the same way.
        if (got <= 0)
            return Read::End;
        into.append(block, qsizetype(got));
        return Read::Some;
    }
}

// Reads to the end of the output, kills the program past the time limit and reaps it.
SpawnedToolResult finish(pid_t pid, int fd, QByteArray output, int timeoutMilliseconds)
{
    SpawnedToolResult result;
    QElapsedTimer clock;
    clock.start();
    Read read = Read::Some;
    while (read == Read::Some)
        read = readSome(fd, output, clock, timeoutMilliseconds);
    close(fd);
    const bool timedOut = read == Read::TimedOut;
    // The kill must precede waitpid, which would otherwise wait for a program that is still
    // running.
    if (timedOut)
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.timedOut = timedOut;
    result.output = QString::fromLocal8Bit(output);
    // A program ended by a signal has no exit status, so exitCode keeps its -1.
    if (!timedOut && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

} // namespace

SpawnedToolResult runSpawnedTool(const QString& program, const QStringList& arguments, int timeoutMilliseconds,
                                 const QStringList& environment)
{
    pid_t pid = -1;
    int output = -1;
    QString error;
    if (!spawn(program, arguments, environment, true, pid, output, error)) {
        SpawnedToolResult result;
        result.output = error;
        return result;
    }
    return finish(pid, output, {}, timeoutMilliseconds);
}

SpawnedProgram::SpawnedProgram(const QString& program, const QStringList& arguments)
{
    spawn(program, arguments, {}, false, pid_, output_, error_);
}

SpawnedProgram::~SpawnedProgram()
{
    if (started())
        stop(SIGKILL, 10000);
}

std::optional<QString> SpawnedProgram::readLine(int timeoutMilliseconds)
{
    if (!started())
        return std::nullopt;
    QElapsedTimer clock;
    clock.start();
    while (!pending_.contains('\n')) {
        // A line begun but not finished stays in pending_, where a later readLine() or stop()
        // finds it.
        if (readSome(output_, pending_, clock, timeoutMilliseconds) != Read::Some)
            return std::nullopt;
    }
    const qsizetype end = pending_.indexOf('\n');
    const QString line = QString::fromLocal8Bit(pending_.left(end));
    // One read may bring several lines: from "a\nb\nc" this call returns "a", and the next returns
    // "b" without reading.
    pending_.remove(0, end + 1);
    return line;
}

SpawnedToolResult SpawnedProgram::stop(int signal, int timeoutMilliseconds)
{
    if (!started()) {
        SpawnedToolResult result;
        result.output = error_;
        return result;
    }
    kill(pid_, signal);
    // The unread bytes go in first, so the result continues where readLine() left off.
    SpawnedToolResult result = finish(pid_, output_, std::move(pending_), timeoutMilliseconds);
    // Once reaped, the process id may be given to another process. Clearing it makes started()
    // false, so the destructor or a second stop() signals nothing.
    pid_ = -1;
    output_ = -1;
    pending_.clear();
    return result;
}

} // namespace lumora::testing
