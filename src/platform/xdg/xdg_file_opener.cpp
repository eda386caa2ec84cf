#include "xdg_file_opener.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <memory>
#include <utility>

namespace {

// The first outcome wins: the grace period and the exit may both come.
struct PendingOpen
{
    FileOpener::Callback done;
    bool settled = false;

    void settle(OpenOutcome outcome, const QString &message)
    {
        if (settled)
            return;
        settled = true;
        // Through the event loop, so that no outcome is reported from inside open().
        QTimer::singleShot(0,
                           [done = std::move(done), outcome, message] { done(outcome, message); });
    }
};

// xdg-open's documented exit statuses.
std::pair<OpenOutcome, QString> outcome_of_exit(int code)
{
    switch (code) {
    case 0:
        return {OpenOutcome::Opened, QString()};
    case 2:
        return {OpenOutcome::Missing,
                QStringLiteral("xdg-open: ファイルが見つかりません (終了コード 2)")};
    case 3:
        return {OpenOutcome::NoApplication,
                QStringLiteral("xdg-open: 対応するアプリケーションがありません (終了コード 3)")};
    case 4:
        return {OpenOutcome::Failed,
                QStringLiteral("xdg-open: アプリケーションの起動に失敗しました (終了コード 4)")};
    default:
        return {OpenOutcome::Failed, QStringLiteral("xdg-open: 終了コード %1").arg(code)};
    }
}

} // namespace

void XdgFileOpener::open(const QString &absolute_path, Callback done)
{
    auto pending = std::make_shared<PendingOpen>();
    pending->done = std::move(done);

    // Looked up at every call: the PATH may change while the program runs.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty()) {
        pending->settle(OpenOutcome::NoOpener, QStringLiteral("xdg-open が見つかりません"));
        return;
    }

    // Not parented: a viewer that xdg-open runs in the foreground must outlive any window, and
    // deleting a running QProcess would kill it. The object deletes itself when xdg-open ends.
    auto *process = new QProcess;
    process->setProgram(program);
    process->setArguments({absolute_path});
    // Standard output carries only the program's diagnostic lines.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());

    auto *grace = new QTimer(process);
    grace->setSingleShot(true);
    QObject::connect(grace, &QTimer::timeout, process,
                     [pending] { pending->settle(OpenOutcome::Opened, QString()); });
    QObject::connect(process, &QProcess::finished, process,
                     [process, pending](int code, QProcess::ExitStatus status) {
                         if (status == QProcess::CrashExit) {
                             pending->settle(OpenOutcome::Failed,
                                             QStringLiteral("xdg-open が異常終了しました"));
                         } else {
                             const auto [outcome, message] = outcome_of_exit(code);
                             pending->settle(outcome, message);
                         }
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, pending](QProcess::ProcessError error) {
                         // A crash is reported through finished as well.
                         if (error != QProcess::FailedToStart)
                             return;
                         pending->settle(OpenOutcome::Failed,
                                         QStringLiteral("xdg-open を起動できません: ") +
                                             process->errorString());
                         process->deleteLater();
                     });
    process->start();
    grace->start(grace_period_ms);
}
