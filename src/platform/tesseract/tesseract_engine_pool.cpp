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

QImage TesseractEnginePool::tesseract_image(const QImage &image)
{
    const QImage converted = image.format() == QImage::Format_Grayscale8
                                 ? image
                                 : image.convertToFormat(QImage::Format_RGB888);
    if (converted.isNull())
        throw PlatformError(QStringLiteral("画像を RGB に変換できません"));
    return converted;
}

QString TesseractEnginePool::recognize(const QImage &image)
{
    // Tesseract refuses images this small; there is nothing to read in them either.
    if (image.width() < 3 || image.height() < 3)
        return QString();
    const QImage pixels = tesseract_image(image);

    TessBaseApiPtr engine = take_engine();
    // Every engine of the pool serves both kinds of call: the mode is set for each.
    library.set_page_seg_mode(engine.get(), tesseract::PSM_SINGLE_BLOCK);
    library.set_image(engine.get(), pixels.constBits(), pixels.width(), pixels.height(),
                      pixels.depth() / 8, int(pixels.bytesPerLine()));
    const TessTextPtr text(library.utf8_text(engine.get()), TessTextDeleter{&library});
    // Clear keeps the loaded language data; only the image and its results go.
    library.clear(engine.get());
    give_back(std::move(engine));
    if (!text)
        throw PlatformError(QStringLiteral("Tesseract が文字を認識できませんでした"));
    return QString::fromUtf8(text.get());
}

QList<OcrWord> TesseractEnginePool::recognize_words(const QImage &image)
{
    if (image.width() < 3 || image.height() < 3)
        return {};
    const QImage pixels = tesseract_image(image);

    TessBaseApiPtr engine = take_engine();
    library.set_page_seg_mode(engine.get(), tesseract::PSM_SPARSE_TEXT);
    library.set_image(engine.get(), pixels.constBits(), pixels.width(), pixels.height(),
                      pixels.depth() / 8, int(pixels.bytesPerLine()));
    QList<OcrWord> words;
    const bool recognised = library.recognize(engine.get(), nullptr) == 0;
    if (recognised) {
        const TessResultIteratorPtr word(library.iterator(engine.get()),
                                         TessResultIteratorDeleter{&library});
        const TessPageIterator *page = word ? library.page_iterator(word.get()) : nullptr;
        int line = -1;
        // An empty page has no iterator, or one that stands on nothing.
        for (bool more = page != nullptr; more;
             more = library.next(word.get(), tesseract::RIL_WORD)) {
            const TessTextPtr text(library.iterator_text(word.get(), tesseract::RIL_WORD),
                                   TessTextDeleter{&library});
            if (!text)
                continue;
            if (line < 0 || library.at_beginning_of(page, tesseract::RIL_TEXTLINE))
                ++line;
            int left = 0, top = 0, right = 0, bottom = 0;
            library.bounding_box(page, tesseract::RIL_WORD, &left, &top, &right, &bottom);
            words.append({QString::fromUtf8(text.get()),
                          QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)),
                          library.confidence(word.get(), tesseract::RIL_WORD), line});
        }
    }
    library.clear(engine.get());
    give_back(std::move(engine));
    if (!recognised)
        throw PlatformError(QStringLiteral("Tesseract が文字を認識できませんでした"));
    return words;
}
