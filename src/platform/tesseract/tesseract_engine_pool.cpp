#include "tesseract_engine_pool.h"

#include "platform/platform_error.h"

#include <QStringList>

namespace {

struct TextArrayDeleter
{
    const TesseractLibrary *library;
    void operator()(char **texts) const { library->delete_text_array(texts); }
};

} // namespace

TesseractEnginePool::TesseractEnginePool(const TesseractLibrary &library, QByteArray languages)
    : library(library), languages(std::move(languages))
{
}

TessBaseApiPtr TesseractEnginePool::create_engine() const
{
    TessBaseApiPtr engine(library.create(), TessBaseApiDeleter{&library});
    if (!engine)
        throw PlatformError(QStringLiteral("Tesseract エンジンを作成できません"));
    if (library.init(engine.get(), nullptr, languages.constData()) != 0)
        throw PlatformError(
            QStringLiteral("言語データ %1 を読み込めません").arg(QString::fromLatin1(languages)));
    // Init succeeds as long as one language of the set loads; every one is required.
    const std::unique_ptr<char *, TextArrayDeleter> loaded(library.loaded_languages(engine.get()),
                                                           TextArrayDeleter{&library});
    QStringList names;
    for (char **name = loaded.get(); name && *name; ++name)
        names.append(QString::fromUtf8(*name));
    for (const QByteArray &wanted : languages.split('+')) {
        if (!names.contains(QString::fromLatin1(wanted)))
            throw PlatformError(
                QStringLiteral("言語データ %1 を読み込めません").arg(QString::fromLatin1(wanted)));
    }
    return engine;
}

TessBaseApiPtr TesseractEnginePool::take_engine()
{
    {
        const std::lock_guard lock(mutex);
        if (!idle.empty()) {
            TessBaseApiPtr engine = std::move(idle.back());
            idle.pop_back();
            return engine;
        }
    }
    // Created outside the lock, so one slow creation does not hold up threads that find an
    // idle engine.
    TessBaseApiPtr engine = create_engine();
    const std::lock_guard lock(mutex);
    ++created;
    return engine;
}

void TesseractEnginePool::give_back(TessBaseApiPtr engine)
{
    const std::lock_guard lock(mutex);
    idle.push_back(std::move(engine));
}

void TesseractEnginePool::warm_up()
{
    give_back(take_engine());
}

int TesseractEnginePool::engines_created() const
{
    const std::lock_guard lock(mutex);
    return created;
}

QString TesseractEnginePool::recognize(const QImage &image)
{
    // Tesseract refuses images this small; there is nothing to read in them either.
    if (image.width() < 3 || image.height() < 3)
        return QString();
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull())
        throw PlatformError(QStringLiteral("画像を RGB に変換できません"));

    TessBaseApiPtr engine = take_engine();
    library.set_image(engine.get(), rgb.constBits(), rgb.width(), rgb.height(), 3,
                      int(rgb.bytesPerLine()));
    const TessTextPtr text(library.utf8_text(engine.get()), TessTextDeleter{&library});
    // Clear keeps the loaded language data; only the image and its results go.
    library.clear(engine.get());
    give_back(std::move(engine));
    if (!text)
        throw PlatformError(QStringLiteral("Tesseract が文字を認識できませんでした"));
    return QString::fromUtf8(text.get());
}
