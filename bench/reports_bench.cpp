#include "bench_util.h"
#include "core/diagnostics.h"
#include "records/history_format.h"
#include "records/record_store.h"
#include "reports/docx_report.h"
#include "reports/html_report.h"
#include "reports/markdown_report.h"
#include "reports/pdf_report.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Something like a capture: flat panels, a title bar, lines of text; different for every record,
// so that no two pictures are the same file.
QByteArray capture_png(QSize size, int n)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0xf3, 0xf3, 0xf3));
    QPainter painter(&image);
    const int unit = std::max(1, size.height() / 30);
    painter.fillRect(0, 0, size.width(), 2 * unit, QColor(0x2b, 0x57, 0x9a));
    painter.fillRect(0, 2 * unit, size.width() / 5, size.height(), QColor(0xe1, 0xe4, 0xe8));
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPixelSize(std::max(6, 2 * unit));
    painter.setFont(font);
    for (int y = 2 * unit; y < size.height() + 2 * unit; y += 3 * unit)
        painter.drawText(size.width() / 5 + unit, y,
                         QStringLiteral("ファイル 編集 表示 %1 行 %2").arg(n).arg(y));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// A history folder of records 1 to count in the working directory.
qint64 write_history(int count, QSize size)
{
    QDir().mkpath(QStringLiteral("history"));
    QByteArray lines;
    qint64 image_bytes = 0;
    for (int n = 1; n <= count; ++n) {
        const QString seq = sequence_string(n);
        const QByteArray png = capture_png(size, n);
        image_bytes += png.size();
        QFile image(QStringLiteral("history/") + seq + QStringLiteral("_20250314093005.png"));
        if (image.open(QIODevice::WriteOnly))
            image.write(png);
        Record record;
        record.number = n;
        record.operation = QStringLiteral("L-Click");
        record.caption = QStringLiteral("ボタン <%1> & \"名前\"").arg(n);
        lines += format_history_line(record).toUtf8() + '\n';
    }
    QFile history(QStringLiteral("history/history.txt"));
    if (history.open(QIODevice::WriteOnly))
        history.write(lines);
    return image_bytes;
}

double file_mib(const QString &path)
{
    return QFileInfo(path).size() / 1048576.0;
}

struct PythonFigures
{
    double listing_per_record_ms = 0;
    double listing_once_ms = 0;
    double process_ms = 0;
    QString failure;
};

// python-docx (Debian's, with the system python3) building the same document.
PythonFigures python_docx(int runs)
{
    PythonFigures figures;
    QProcess python;
    QElapsedTimer clock;
    clock.start();
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(TOREBINA_BENCH_DIR "/docx_python_bench.py"),
                  QStringLiteral("history"), QStringLiteral("python_report.docx"),
                  QString::number(runs)});
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        figures.failure = QString::fromUtf8(python.readAllStandardError()).trimmed();
        return figures;
    }
    figures.process_ms = clock.nsecsElapsed() / 1e6;
    for (const QByteArray &line : python.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() < 2)
            continue;
        if (parts[0] == "listing-per-record")
            figures.listing_per_record_ms = parts[1].toDouble();
        else if (parts[0] == "listing-once")
            figures.listing_once_ms = parts[1].toDouble();
    }
    return figures;
}

// The PDF and the Markdown document of the working directory's history, as an export writes them
// off the GUI thread (the store's reading of the history, then the report; nothing is opened),
// and the PDF's size against the pictures'.
void print_pdf_and_markdown(qint64 png_bytes, int pdf_runs)
{
    const std::vector<double> pdf =
        time_runs(pdf_runs, [] { write_history_pdf(RecordStore().read_history().records); });
    const std::vector<double> markdown =
        time_runs(7, [] { write_history_markdown(RecordStore().read_history().records); });
    std::printf("    PDF   history_report.pdf   median %8.1f ms of %zu  (%.2f MiB, %.3fx the PNGs; "
                "target <= 1.1x)\n",
                median_ms(pdf), pdf.size(), file_mib(PDF_OUTPUT_FILE),
                double(QFileInfo(PDF_OUTPUT_FILE).size()) / double(png_bytes));
    std::printf("    MD    history_report.md    median %8.1f ms of %zu  (%.2f MiB)\n",
                median_ms(markdown), markdown.size(), file_mib(MARKDOWN_OUTPUT_FILE));
    std::fflush(stdout);
}

void run()
{
    QTemporaryDir small_dir;
    QTemporaryDir screen_dir;
    const QString previous = QDir::currentPath();
    // What an export does off the GUI thread: the store's reading of the history, then the
    // report; nothing is opened.
    ScopedDiagnosticCapture quiet;
    const auto html_export = [] { create_history_Html(RecordStore().read_history().records); };
    const auto word_export = [] { create_history_Docx(RecordStore().read_history().records); };

    QDir::setCurrent(small_dir.path());
    const qint64 small_bytes = write_history(999, {80, 30});
    const std::vector<double> html = time_runs(7, html_export);
    const std::vector<double> word = time_runs(5, word_export);
    std::printf(
        "999 records of 80x30 px (%.1f MiB of PNG)      targets: HTML < 200 ms, Word < 1000 ms\n",
        small_bytes / 1048576.0);
    std::printf("    HTML  index.html           median %8.1f ms of %zu  (%.2f MiB)\n",
                median_ms(html), html.size(), file_mib(QStringLiteral("index.html")));
    std::printf("    Word  history_report.docx  median %8.1f ms of %zu  (%.2f MiB)\n",
                median_ms(word), word.size(), file_mib(QStringLiteral("history_report.docx")));
    std::fflush(stdout);
    print_pdf_and_markdown(small_bytes, 5);

    // One build per variant: each takes seconds, far above the noise.
    const PythonFigures python = python_docx(1);
    if (!python.failure.isEmpty()) {
        std::printf("    python-docx baseline failed: %s\n", python.failure.toUtf8().constData());
    } else {
        std::printf("    python-docx, folder listed per record  %8.1f ms  (%.1fx ours)\n",
                    python.listing_per_record_ms, python.listing_per_record_ms / median_ms(word));
        std::printf("    python-docx, folder listed once        %8.1f ms  (%.1fx ours; "
                    "target >= 5x)\n",
                    python.listing_once_ms, python.listing_once_ms / median_ms(word));
        std::printf(
            "    python process, both builds and start-up      %8.1f ms  (%.2f MiB document)\n",
            python.process_ms, file_mib(QStringLiteral("python_report.docx")));
    }
    std::fflush(stdout);

    QDir::setCurrent(screen_dir.path());
    const qint64 screen_bytes = write_history(100, {1920, 1080});
    const std::vector<double> screens = time_runs(5, word_export);
    std::printf("100 records of 1920x1080 px (%.1f MiB of PNG)   no target\n",
                screen_bytes / 1048576.0);
    std::printf("    Word  history_report.docx  median %8.1f ms of %zu  (%.2f MiB), peak resident "
                "%.1f MiB\n",
                median_ms(screens), screens.size(), file_mib(QStringLiteral("history_report.docx")),
                peak_resident_mib());
    print_pdf_and_markdown(screen_bytes, 3);
    QDir::setCurrent(previous);
}

const BenchmarkRegistration registration("reports", run);

} // namespace
