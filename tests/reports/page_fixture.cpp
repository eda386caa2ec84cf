#include "records/history_format.h"
#include "records/record_store.h"
#include "report_fixture.h"
#include "reports/docx_report.h"
#include "reports/html_report.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

// Writes a history of 30 records into the folder given as the argument and the page for it, as
// the browser test's page: pictures of several sizes and colours, long enough to scroll. The
// Word report of the same history goes beside it, to look at.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2 || !QDir().mkpath(QString::fromLocal8Bit(argv[1])) ||
        !QDir::setCurrent(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "usage: report_page_fixture FOLDER\n");
        return 2;
    }
    QByteArray history;
    for (int n = 1; n <= 30; ++n) {
        const QString seq = sequence_string(n);
        const QSize size =
            n % 3 == 0 ? QSize(1920, 1080) : QSize(80 * (n % 5 + 1), 30 * (n % 4 + 1));
        const QColor fill = QColor::fromHsv((n * 37) % 360, 180, 220);
        if (n != 7 && !write_bytes(QStringLiteral("history/%1_20250314093005.png").arg(seq),
                                   framed_png(size, fill)))
            return 1;
        Record record;
        record.number = n;
        record.operation = QString::fromLatin1(n % 2 ? "L-Click" : "R-Click");
        record.caption = QStringLiteral("ボタン %1 <ok> & \"more\"").arg(n);
        history += format_history_line(record).toUtf8() + '\n';
    }
    if (!write_bytes(QStringLiteral("history/history.txt"), history))
        return 1;
    const QList<Record> records = RecordStore().read_history().records;
    create_history_Html(records);
    create_history_Docx(records);
    return QFileInfo(QStringLiteral("index.html")).isFile() ? 0 : 1;
}
