#include "report_fixture.h"
#include "reports/markdown_report.h"
#include "reports/pdf_report.h"
#include "reports/report_records.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

// Gives every record of FOLDER/history/history.txt that has no picture one of its own (sizes and
// colours by number), then writes the named reports of the folder as the program does:
//   report_files_fixture FOLDER markdown|pdf...
// A failure goes to standard error, with exit status 1.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3 || !QDir::setCurrent(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "usage: report_files_fixture FOLDER markdown|pdf...\n");
        return 2;
    }
    try {
        for (const ReportRecord &record : read_report_records(QStringLiteral("history"))) {
            if (!record.image_path.isEmpty())
                continue;
            const qint64 n = record.number;
            const QSize size(80 * (n % 5 + 1), 30 * (n % 4 + 1));
            if (!write_bytes(QStringLiteral("history/%1_20250314093005.png").arg(record.seq),
                             framed_png(size, QColor::fromHsv(int(n * 37 % 360), 180, 220))))
                throw std::runtime_error("cannot write a picture");
        }
        const QList<ReportRecord> records = read_report_records(QStringLiteral("history"));
        for (int i = 2; i < argc; ++i) {
            const QByteArray kind = argv[i];
            if (kind == "markdown")
                write_history_markdown(records, MARKDOWN_OUTPUT_FILE);
            else if (kind == "pdf")
                write_history_pdf(records, PDF_OUTPUT_FILE);
            else
                throw std::runtime_error("unknown report " + kind.toStdString());
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
