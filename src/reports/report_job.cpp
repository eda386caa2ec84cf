#include "report_job.h"

#include "core/diagnostics.h"
#include "platform/platform_error.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <memory>

ReportJob::ReportJob(QString label, QString output_file, Writer write, QString input_folder,
                     QObject *parent)
    : QObject(parent), label(std::move(label)), output_file(std::move(output_file)),
      write(std::move(write)), input_folder(std::move(input_folder))
{
}

ReportJob::~ReportJob()
{
    if (worker) {
        worker->wait();
        delete worker;
    }
}

void ReportJob::start(std::shared_ptr<FileOpener> opener)
{
    if (worker) {
        Q_EMIT status_message(
            QStringLiteral("%1を作成中です。終わるまでお待ちください。").arg(label));
        return;
    }
    Q_EMIT status_message(QStringLiteral("%1を作成しています...").arg(label));
    auto outcome = std::make_shared<Outcome>();
    worker = QThread::create([this, outcome] { *outcome = write_report(); });
    connect(worker, &QThread::finished, this, [this, outcome, opener = std::move(opener)] {
        worker->deleteLater();
        worker = nullptr;
        report_written(*outcome, opener);
    });
    worker->start();
}

ReportJob::Outcome ReportJob::write_report() const
{
    const QString input_file =
        QDir::toNativeSeparators(input_folder + QStringLiteral("/history.txt"));
    if (!QFileInfo::exists(input_file))
        return {false, QStringLiteral("エラー: %1 が見つかりません。").arg(input_file)};
    try {
        write(read_report_records(input_folder), output_file);
    } catch (const std::exception &e) {
        return {false,
                QStringLiteral("%1作成中にエラーが発生しました: %2").arg(label, error_text(e))};
    }
    return {true, QStringLiteral("成功: %1 を作成しました。").arg(output_file)};
}

void ReportJob::report_written(const Outcome &outcome, const std::shared_ptr<FileOpener> &opener)
{
    report(outcome.line);
    if (!outcome.written) {
        Q_EMIT finished();
        return;
    }
    const QString absolute_path = QFileInfo(output_file).absoluteFilePath();
    opener->open(absolute_path, [job = QPointer<ReportJob>(this),
                                 absolute_path](OpenOutcome opened, const QString &message) {
        if (!job)
            return;
        if (opened == OpenOutcome::Opened) {
            job->report(QStringLiteral("成功: %1 を既定のアプリケーションで開きました。")
                            .arg(job->output_file));
        } else {
            job->report(QStringLiteral("【注意】%1 を開けませんでした (%2)。ファイルは %3 "
                                       "に保存されています。")
                            .arg(job->output_file, message, absolute_path));
        }
        Q_EMIT job->finished();
    });
}

void ReportJob::report(const QString &line)
{
    print_diagnostic(line);
    Q_EMIT status_message(line);
}
