#pragma once

#include "platform/file_opener.h"
#include "report_records.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QThread;

// One report of the whole history written off the GUI thread and then opened with the desktop's
// application for it, the outcome on standard output and in the status line: the PDF and the
// Markdown document.
class ReportJob : public QObject
{
    Q_OBJECT
public:
    // Writes the records to the path; throws on failure, leaving a file already there as it was.
    using Writer = std::function<void(const QList<ReportRecord> &records, const QString &path)>;

    // label names the report in messages ("PDF"); the paths are relative to the working
    // directory, as the Markdown document's picture links are.
    ReportJob(QString label, QString output_file, Writer write,
              QString input_folder = QStringLiteral("history"), QObject *parent = nullptr);
    // Waits for a report still being written: the file is then whole, and opened by nobody.
    ~ReportJob() override;

    bool running() const { return worker != nullptr; }

public Q_SLOTS:
    // Must be called on the thread whose event loop the opener answers on; the opener is kept
    // until the report is written. While it is being written, a second request only says so.
    void start(std::shared_ptr<FileOpener> opener);

Q_SIGNALS:
    void status_message(const QString &text);
    // After the last line of an export, opening included.
    void finished();

private:
    struct Outcome
    {
        bool written = false;
        QString line;
    };
    Outcome write_report() const;
    void report_written(const Outcome &outcome, const std::shared_ptr<FileOpener> &opener);
    void report(const QString &line);

    const QString label;
    const QString output_file;
    const Writer write;
    const QString input_folder;
    QThread *worker = nullptr;
};
