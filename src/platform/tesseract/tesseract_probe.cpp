#include "tesseract_backend.h"
#include "tesseract_startup.h"

#include <QFileInfo>

namespace {

// Where Tesseract 5 looks for its language data when it is given no folder: TESSDATA_PREFIX,
// or the folder Debian's packages install into.
QString tessdata_folder()
{
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    return prefix.isEmpty() ? QStringLiteral("/usr/share/tesseract-ocr/5/tessdata") : prefix;
}

} // namespace

TesseractProbe probe_tesseract(std::function<void(const QString &)> report_absent)
{
    for (const QByteArray &language : QByteArray(TESSERACT_LANGUAGES).split('+')) {
        const QFileInfo data(tessdata_folder() + u'/' + QString::fromLatin1(language) +
                             QStringLiteral(".traineddata"));
        if (!data.isFile() || !data.isReadable())
            return {nullptr, QStringLiteral("言語データ %1 を読み込めません")
                                 .arg(QString::fromLatin1(language))};
    }
    return {std::make_shared<TesseractStartup>(QByteArray(TESSERACT_LANGUAGES),
                                               std::move(report_absent)),
            QString()};
}
