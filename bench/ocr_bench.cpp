#include "bench_util.h"
#include "capture/lanczos.h"
#include "platform/tesseract/tesseract_backend.h"
#include "platform/tesseract/tesseract_engine_pool.h"
#include "platform/tesseract/tesseract_library.h"
#include "support/rendered_label.h"

#include <QCoreApplication>
#include <QFont>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// libgomp takes OMP_THREAD_LIMIT only when it loads, before main, so each setting is measured
// in a child process of its own; this variable tells a child to measure.
constexpr char CHILD_VARIABLE[] = "TOREBINA_BENCH_OCR_CHILD";

// The worker's default OCR image: the 120 x 40 box around a click, enlarged to 240 x 80.
QImage default_ocr_image()
{
    return lanczos_resize(label_box(QStringLiteral("ファイルを開く")), 240, 80);
}

// Prints "name median" lines for the parent to collect.
void measure()
{
    QString failure;
    const TesseractLibrary *library = TesseractLibrary::load(&failure);
    if (!library) {
        std::printf("skipped: %s\n", qPrintable(failure));
        return;
    }
    const QImage image = default_ocr_image();
    const QString data = choose_language_data(language_data_folders(), TESSERACT_LANGUAGES).folder;

    TesseractEnginePool pool(*library, data, TESSERACT_LANGUAGES);
    pool.warm_up();
    QString text;
    const auto pooled = time_runs(30, [&] { text = pool.recognize(image); });

    const auto fresh = time_runs(5, [&] {
        TesseractEnginePool single(*library, data, TESSERACT_LANGUAGES);
        single.recognize(image);
    });

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ocr.png"));
    image.save(path);
    const auto command = time_runs(5, [&] {
        QProcess tesseract;
        tesseract.start(QStringLiteral("tesseract"),
                        {path, QStringLiteral("-"), QStringLiteral("--tessdata-dir"), data,
                         QStringLiteral("-l"), QString::fromLatin1(TESSERACT_LANGUAGES)});
        tesseract.waitForFinished(30000);
    });

    std::printf("pooled %.3f\nfresh %.3f\ncommand %.3f\ntext %s\n", median_ms(pooled),
                median_ms(fresh), median_ms(command), qPrintable(text.simplified()));
}

QMap<QString, QString> run_child(bool thread_limit)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(CHILD_VARIABLE), QStringLiteral("1"));
    if (thread_limit)
        environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    else
        environment.remove(QStringLiteral("OMP_THREAD_LIMIT"));
    child.setProcessEnvironment(environment);
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("ocr")});
    child.waitForFinished(300000);
    QMap<QString, QString> figures;
    for (const QString &line : QString::fromUtf8(child.readAllStandardOutput()).split(u'\n')) {
        const qsizetype space = line.indexOf(u' ');
        if (space > 0)
            figures.insert(line.left(space), line.mid(space + 1));
    }
    return figures;
}

void run()
{
    if (qEnvironmentVariableIsSet(CHILD_VARIABLE)) {
        measure();
        return;
    }
    const QMap<QString, QString> limited = run_child(true);
    const QMap<QString, QString> unlimited = run_child(false);
    if (limited.contains(QStringLiteral("skipped"))) {
        std::printf("skipped: %s\n", qPrintable(limited.value(QStringLiteral("skipped"))));
        return;
    }
    std::printf("one OCR of the default 240 x 80 image, median ms\n");
    std::printf("%-34s %20s %20s\n", "", "OMP_THREAD_LIMIT=1", "libgomp default");
    const std::pair<const char *, const char *> rows[] = {
        {"pooled engine (reused)", "pooled"},
        {"fresh engine per call", "fresh"},
        {"tesseract command per image", "command"},
    };
    for (const auto &[label, key] : rows)
        std::printf("%-34s %20s %20s\n", label, qPrintable(limited.value(QLatin1String(key))),
                    qPrintable(unlimited.value(QLatin1String(key))));
    const auto ratio = [](const QMap<QString, QString> &f) {
        const double pooled = f.value(QStringLiteral("pooled")).toDouble();
        return pooled > 0 ? f.value(QStringLiteral("command")).toDouble() / pooled : 0.0;
    };
    std::printf("%-34s %19.1fx %19.1fx   (target: at least 10x)\n", "command / pooled",
                ratio(limited), ratio(unlimited));
    std::printf("text read: %s\n", qPrintable(limited.value(QStringLiteral("text"))));
}

const BenchmarkRegistration registration("ocr", run);

} // namespace
