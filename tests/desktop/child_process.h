#pragma once

#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <sys/types.h>

// A program started by a test, ended (by its process id) when the object goes. Its standard
// output can be read line by line.
class ChildProcess
{
public:
    // quiet: both output streams go to /dev/null instead of a pipe and stderr.
    ChildProcess(const QStringList &command, bool quiet = false);
    // Started in working_directory with the test's environment plus the NAME=VALUE entries of
    // environment, which override variables of the same name; a NAME alone leaves it out.
    ChildProcess(const QStringList &command, const QString &working_directory,
                 const QStringList &environment);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool started() const { return pid > 0; }
    pid_t process_id() const { return pid; }
    // The process has been waited for elsewhere: nothing is left to end.
    void forget() { pid = -1; }
    // Its exit status once it has ended (128 + the signal's number when a signal ended it), or
    // nothing if it still runs after timeout_ms.
    std::optional<int> wait_for_exit(int timeout_ms);
    // The next line of output, or nothing once timeout_ms passed or the output ended.
    std::optional<QString> read_line(int timeout_ms);

private:
    void spawn(const QStringList &command, bool quiet, const QString &working_directory,
               const QStringList &environment);

    pid_t pid = -1;
    int output = -1;
    QByteArray pending;
};

// The fixture window (tests/fixtures/fixture_app.cpp) with the places it reported.
class FixtureApp
{
public:
    explicit FixtureApp(const QStringList &extra_arguments = {});
    bool ready() const { return is_ready; }
    pid_t process_id() const { return process.process_id(); }
    unsigned long window_id() const { return window; }
    QRect place(const QString &name) const { return places.value(name); }

private:
    ChildProcess process;
    bool is_ready = false;
    unsigned long window = 0;
    QMap<QString, QRect> places;
};

// Runs a command to its end; its exit status, or -1 when it could not run or was killed.
// The output is appended to output when given, else discarded.
int run_command(const QStringList &command, QString *output = nullptr);

// Polls until the condition holds; false after timeout_ms.
bool wait_until(const std::function<bool()> &condition, int timeout_ms);
