#include "spawned_paint_program.h"

#include "platform/platform_error.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

extern char **environ;

namespace {

class SpawnActions
{
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
    SpawnActions(const SpawnActions &) = delete;
    SpawnActions &operator=(const SpawnActions &) = delete;
    posix_spawn_file_actions_t *get() { return &actions; }

private:
    posix_spawn_file_actions_t actions;
};

QString system_error(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

void SpawnedPaintProgram::edit(const QString &absolute_path,
                               const std::function<bool()> &keep_waiting)
{
    const QByteArray name = QFile::encodeName(program);
    const QByteArray path = QFile::encodeName(absolute_path);
    // The editor's own chatter would mix into the program's diagnostic lines.
    SpawnActions actions;
    posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char *argv[] = {const_cast<char *>(name.constData()), const_cast<char *>(path.constData()),
                    nullptr};
    pid_t pid = 0;
    if (const int error =
            posix_spawnp(&pid, name.constData(), actions.get(), nullptr, argv, environ))
        throw PlatformError(
            QStringLiteral("%1 を起動できません: %2").arg(program, system_error(error)));

    // Polled rather than blocked on, so that the program can stop waiting at exit; the editor
    // then stays open with the user's work.
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                return;
            if (WIFEXITED(status))
                throw PlatformError(QStringLiteral("%1 が終了コード %2 で終了しました")
                                        .arg(program)
                                        .arg(WEXITSTATUS(status)));
            throw PlatformError(QStringLiteral("%1 がシグナル %2 で終了しました")
                                    .arg(program)
                                    .arg(WIFSIGNALED(status) ? WTERMSIG(status) : 0));
        }
        if (done < 0 && errno != EINTR)
            throw PlatformError(
                QStringLiteral("%1 を待てません: %2").arg(program, system_error(errno)));
        if (!keep_waiting())
            return;
        const timespec pause{0, 50'000'000};
        ::nanosleep(&pause, nullptr);
    }
}
