#include "child_process.h"

#include "support/build_paths.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

ChildProcess::ChildProcess(const QStringList &command, bool quiet)
{
    spawn(command, quiet, QString(), QStringList());
}

ChildProcess::ChildProcess(const QStringList &command, const QString &working_directory,
                           const QStringList &environment)
{
    spawn(command, false, working_directory, environment);
}

void ChildProcess::spawn(const QStringList &command, bool quiet, const QString &working_directory,
                         const QStringList &environment)
{
    int pipe_ends[2] = {-1, -1};
    if (!quiet && pipe2(pipe_ends, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    }
    const QByteArray directory = QFile::encodeName(working_directory);
    if (!directory.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.constData());

    std::vector<QByteArray> arguments;
    for (const QString &part : command)
        arguments.push_back(part.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::vector<QByteArray> variables;
    std::vector<QByteArray> left_out;
    for (const QString &entry : environment) {
        const QByteArray bytes = entry.toLocal8Bit();
        if (bytes.contains('='))
            variables.push_back(bytes);
        else
            left_out.push_back(bytes + '=');
    }
    for (char **entry = environ; *entry; ++entry) {
        const QByteArray inherited(*entry);
        const QByteArray name = inherited.left(inherited.indexOf('=') + 1);
        const bool overridden =
            std::any_of(variables.begin(), variables.end(),
                        [&](const QByteArray &v) { return v.startsWith(name); }) ||
            std::find(left_out.begin(), left_out.end(), name) != left_out.end();
        if (!overridden)
            variables.push_back(inherited);
    }
    std::vector<char *> envp;
    for (QByteArray &variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (!quiet) {
        close(pipe_ends[1]);
        output = pipe_ends[0];
    }
}

ChildProcess::~ChildProcess()
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    if (output >= 0)
        close(output);
}

std::optional<QString> ChildProcess::read_line(int timeout_ms)
{
    QElapsedTimer timer;
    timer.start();
    while (true) {
        if (const qsizetype end = pending.indexOf('\n'); end >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            return line;
        }
        const int left = timeout_ms - int(timer.elapsed());
        if (output < 0 || left <= 0)
            return std::nullopt;
        pollfd fd{output, POLLIN, 0};
        if (poll(&fd, 1, left) <= 0)
            return std::nullopt;
        char buffer[4096];
        const ssize_t n = read(output, buffer, sizeof buffer);
        if (n <= 0)
            return std::nullopt;
        pending.append(buffer, n);
    }
}

std::optional<int> ChildProcess::wait_for_exit(int timeout_ms)
{
    if (pid <= 0)
        return std::nullopt;
    std::optional<int> status;
    wait_until(
        [&] {
            int raw = 0;
            if (waitpid(pid, &raw, WNOHANG) != pid)
                return false;
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            return true;
        },
        timeout_ms);
    if (status)
        pid = -1;
    return status;
}

namespace {

// A real X window even when the caller runs its own Qt code offscreen.
QStringList fixture_command(const QStringList &extra_arguments)
{
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    return QStringList{build_paths::fixture_app()} + extra_arguments;
}

} // namespace

FixtureApp::FixtureApp(const QStringList &extra_arguments)
    : process(fixture_command(extra_arguments))
{
    while (const std::optional<QString> line = process.read_line(15000)) {
        const QStringList parts = line->split(u' ');
        if (parts.value(0) == QLatin1String("READY")) {
            is_ready = true;
            return;
        }
        if (parts.value(0) == QLatin1String("window") && parts.size() == 3)
            window = parts[1].toULong();
        else if (parts.size() == 5)
            places.insert(parts[0], QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(),
                                          parts[4].toInt()));
    }
}

int run_command(const QStringList &command, QString *output)
{
    ChildProcess process(command, output == nullptr);
    if (!process.started())
        return -1;
    if (output) {
        // The pipe ends when the command exits; a minute is far more than any tool here needs.
        while (const std::optional<QString> line = process.read_line(60000))
            *output += *line + u'\n';
    }
    const pid_t pid = process.process_id();
    int status = 0;
    const pid_t waited = waitpid(pid, &status, 0);
    process.forget();
    if (waited != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool wait_until(const std::function<bool()> &condition, int timeout_ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeout_ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}
