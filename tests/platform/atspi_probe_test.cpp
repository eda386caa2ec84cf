#include "platform/atspi/atspi_backend.h"
#include "platform/null/null_backends.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Without a session bus libatspi aborts the process on its first call after a failed
// atspi_init(); each case runs in a child process so that such an abort shows as a failure
// instead of ending the tests.
TEST(AtspiProbe, WithoutASessionBusTheClientIsAbsentAndTheProcessLives)
{
    QTemporaryDir empty_runtime_dir;
    const std::pair<const char *, QByteArray> cases[] = {
        {"no bus named", QByteArray()},
        {"a bus address that leads nowhere",
         "unix:path=" + empty_runtime_dir.filePath("none").toLocal8Bit()},
    };
    for (const auto &[name, address] : cases) {
        SCOPED_TRACE(name);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (address.isEmpty())
                unsetenv("DBUS_SESSION_BUS_ADDRESS");
            else
                setenv("DBUS_SESSION_BUS_ADDRESS", address.constData(), 1);
            setenv("XDG_RUNTIME_DIR", empty_runtime_dir.path().toLocal8Bit().constData(), 1);
            unsetenv("AT_SPI_BUS_ADDRESS");
            const AtspiProbe probe = probe_atspi(std::make_shared<NullWindowSystem>());
            _exit(probe.client ? 1 : probe.failure.isEmpty() ? 2 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a client, 2: no reason given";
    }
}

TEST(AtspiProbe, WithoutAnXDisplayTheClientIsAbsent)
{
    const AtspiProbe probe = probe_atspi(nullptr);
    EXPECT_FALSE(probe.client);
    EXPECT_FALSE(probe.failure.isEmpty());
}

} // namespace
