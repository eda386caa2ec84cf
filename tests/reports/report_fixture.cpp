#include "report_fixture.h"

#include "platform/facilities.h"
#include "records/record_store.h"
#include "reports/report_export.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>

QByteArray framed_png(QSize size, QColor fill)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(fill);
    const QRgb black = qRgb(0, 0, 0);
    for (int x = 0; x < size.width(); ++x) {
        image.setPixel(x, 0, black);
        image.setPixel(x, size.height() - 1, black);
    }
    for (int y = 0; y < size.height(); ++y) {
        image.setPixel(0, y, black);
        image.setPixel(size.width() - 1, y, black);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool write_bytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

namespace {

QStringList run_export(FileOpener &opener, void (ReportExport::*create)())
{
    Facilities facilities = Facilities::absent();
    facilities.file_opener = std::shared_ptr<FileOpener>(&opener, [](FileOpener *) {});
    const RecordStore store;
    ReportExport exporter(store, facilities);
    QStringList statuses;
    QObject::connect(&exporter, &ReportExport::status_message,
                     [&](const QString &text) { statuses.append(text); });
    (exporter.*create)();
    QElapsedTimer clock;
    clock.start();
    while (exporter.busy() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return statuses;
}

} // namespace

QStringList export_html(FileOpener &opener)
{
    return run_export(opener, &ReportExport::create_html);
}

QStringList export_docx(FileOpener &opener)
{
    return run_export(opener, &ReportExport::create_docx);
}

QStringList export_pdf(FileOpener &opener)
{
    return run_export(opener, &ReportExport::create_pdf);
}

QStringList export_markdown(FileOpener &opener)
{
    return run_export(opener, &ReportExport::create_markdown);
}
