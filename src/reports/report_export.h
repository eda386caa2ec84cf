#pragma once

#include "records/record.h"
#include "reports/report_error.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>

class FileOpener;
class RecordStore;
struct Facilities;

// One export of the whole history into a report file, opened afterwards with the desktop's
// application for it: the records as the history file holds them, in its order (the PDF and the
// Markdown document put them in number order themselves). The history is read and the file
// written on a thread of the export's own, so a long history never holds the window; each
// outcome is printed as one line, as the reports always did, and the status line says when an
// export starts, how it ended and whether the file was opened. Exports run one after another.
class ReportExport : public QObject
{
    Q_OBJECT
public:
    ReportExport(const RecordStore &store, const Facilities &facilities, QObject *parent = nullptr);
    // Waits for the export that is being written.
    ~ReportExport() override;

    // Whether an export has not ended yet.
    bool busy() const { return running > 0; }

public Q_SLOTS:
    // index.html (the list menu's "HTML作成").
    void create_html();
    // history_report.docx (the list menu's "ワードドキュメント作成").
    void create_docx();
    // history_report.pdf (the list menu's "PDF作成").
    void create_pdf();
    // history_report.md (the list menu's "Markdown作成").
    void create_markdown();

Q_SIGNALS:
    void status_message(const QString &text);

private:
    struct Kind
    {
        QString title;         // the menu entry's text
        QString failure_label; // the printed line's label when the export fails
        QString written;       // the printed line once the file is written
        QString output_file;
        void (*write)(const QList<Record> &records, const QString &output_file);
        void (*open)(FileOpener &opener, const QString &output_file, const ReportTold &told);
    };
    struct Outcome
    {
        enum class State
        {
            Written,
            NoHistory,
            Failed,
        } state;
        QString error;
    };
    void run(const Kind &kind);
    // On the export's thread.
    Outcome write(const Kind &kind) const;
    // Back on the GUI thread.
    void finish(const Kind &kind, const Outcome &outcome);

    const RecordStore &store;
    const Facilities &facilities;
    int running = 0;
    // Last, so that it is gone, and the export it runs waited for, before the rest.
    QThreadPool export_thread;
};
