#include "paint_process_thread.h"

#include "platform/paint_program.h"
#include "platform/platform_error.h"

#include <QFileInfo>
#include <QImageReader>

PaintProcessThread::PaintProcessThread(qint64 number, const QString &img_path,
                                       PaintProgram &paint_program, bool has_image_library,
                                       QObject *parent)
    : QThread(parent), number(number), img_path(QFileInfo(img_path).absoluteFilePath()),
      paint_program(paint_program), has_image_library(has_image_library)
{
}

void PaintProcessThread::run()
{
    try {
        paint_program.edit(img_path, [this] { return !abandoned; });
        if (abandoned || !QFileInfo::exists(img_path) || !has_image_library)
            return;
        QImageReader reader(img_path);
        const QImage image = reader.read();
        if (image.isNull())
            throw PlatformError(
                QStringLiteral("%1 を読み込めません: %2").arg(img_path, reader.errorString()));
        Q_EMIT finished_signal(number, image);
    } catch (const std::exception &e) {
        Q_EMIT error_signal(error_text(e));
    }
}
