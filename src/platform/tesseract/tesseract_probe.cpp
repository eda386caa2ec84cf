#include "tesseract_backend.h"
#include "tesseract_startup.h"

TesseractProbe probe_tesseract(std::function<void(const QString &)> report_absent,
                               const QStringList &folders)
{
    const QByteArray languages(TESSERACT_LANGUAGES);
    const LanguageDataChoice choice = choose_language_data(folders, languages);
    TesseractProbe probe;
    probe.passed_over = choice.passed_over;
    if (choice.folder.isEmpty()) {
        // Named by the first language that no folder holds whole; the whole set when each is
        // whole somewhere, but not together in one folder.
        probe.failure =
            QStringLiteral("言語データ %1 を読み込めません").arg(QString::fromLatin1(languages));
        for (const QByteArray &language : languages.split('+')) {
            if (choose_language_data(folders, language).folder.isEmpty()) {
                probe.failure = QStringLiteral("言語データ %1 を読み込めません")
                                    .arg(QString::fromLatin1(language));
                break;
            }
        }
        return probe;
    }
    probe.data_folder = choice.folder;
    probe.models = TesseractModels::in(choice.folder);
    probe.engine = std::make_shared<TesseractStartup>(choice.folder, probe.models,
                                                      std::move(report_absent));
    return probe;
}

TesseractModels TesseractModels::in(const QString &folder)
{
    TesseractModels models;
    const QByteArray careful(TESSERACT_CAREFUL_JAPANESE);
    if (choose_language_data({folder}, careful).folder == folder) {
        // Debian's Japanese model alone reads English labels too, and took a quarter less time
        // than both languages together; what it is unsure of goes on to both careful models.
        models.quick = "jpn";
        models.careful = careful + "+eng";
        models.japanese = careful;
    }
    return models;
}
