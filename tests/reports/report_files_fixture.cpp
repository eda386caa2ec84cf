#include "records/history_format.h"
#include "records/record_store.h"
#include "report_fixture.h"
#include "reports/markdown_report.h"
#include "reports/pdf_report.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <stdexcept>

// Gives every record of FOLDER/HISTORY/history.txt that has no picture one of its own (sizes and
// colours by number), then writes the named reports of the folder as an export does:
//   report_files_fixture FOLDER [--history=HISTORY] markdown|pdf...
// HISTORY is "history" unless given. A failure goes to standard error, with exit status 1.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.size() < 2 || !QDir::setCurrent(arguments.takeFirst())) {
        std::fprintf(stderr, "usage: report_files_fixture FOLDER [--history=HISTORY] "
                             "markdown|pdf...\n");
        return 2;
    }
    QString folder = IMG_DIR;
    if (arguments.first().startsWith(QLatin1String("--history=")))
        folder = arguments.takeFirst().section(u'=', 1);
    const auto read_records = [&folder] {
        const StoredHistory history = RecordStore(folder).read_history();
        if (history.missing || history.error)
            throw std::runtime_error(
                "cannot read the history: " +
                history.error.value_or(QStringLiteral("missing")).toStdString());
        return history.records;
    };
    try {
        for (const Record &record : read_records()) {
            if (!record.image_file.isEmpty())
                continue;
            const qint64 n = record.number;
            const QSize size(80 * (n % 5 + 1), 30 * (n % 4 + 1));
            if (!write_bytes(
                    QStringLiteral("%1/%2_20250314093005.png").arg(folder, sequence_string(n)),
                    framed_png(size, QColor::fromHsv(int(n * 37 % 360), 180, 220))))
                throw std::runtime_error("cannot write a picture");
        }
        const QList<Record> records = read_records();
        for (const QString &kind : arguments) {
            if (kind == QLatin1String("markdown"))
                write_history_markdown(records);
            else if (kind == QLatin1String("pdf"))
                write_history_pdf(records);
            else
                throw std::runtime_error("unknown report " + kind.toStdString());
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
