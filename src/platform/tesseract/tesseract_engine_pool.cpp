#include "tesseract_engine_pool.h"

#include "core/memory_release.h"
#include "platform/platform_error.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <iterator>
#include <utility>

namespace {

struct TextArrayDeleter
{
    const TesseractLibrary *library;
    void operator()(char **texts) const { library->delete_text_array(texts); }
};

} // namespace

TesseractEnginePool::TesseractEnginePool(const TesseractLibrary &library, QString data_folder,
                                         QByteArray languages)
    : TesseractEnginePool(library, std::move(data_folder), std::move(languages), Limits())
{
}

TesseractEnginePool::TesseractEnginePool(const TesseractLibrary &library, QString data_folder,
                                         QByteArray languages, Limits limits,
                                         TesseractReading reading)
    : library(library), data_folder(QFile::encodeName(data_folder)),
      languages(std::move(languages)), limits(limits), reading(reading),
      keeper([this](std::stop_token stop) { release_idle_engines(std::move(stop)); })
{
}

TesseractEnginePool::~TesseractEnginePool() = default;

int TesseractEnginePool::default_max_engines()
{
    return std::max(1, int(std::thread::hardware_concurrency()));
}

TessBaseApiPtr TesseractEnginePool::create_engine() const
{
    TessBaseApiPtr engine(library.create(), TessBaseApiDeleter{&library});
    if (!engine)
        throw PlatformError(QStringLiteral("Tesseract エンジンを作成できません"));
    // The folder is given, so that TESSDATA_PREFIX and Tesseract's built-in folder do not choose
    // the data behind the program's back.
    // No sub-languages: the best_int Japanese model asks for jpn_vert, and Tesseract 5.3 adds it to
    // the list of languages it is walking, which frees the name of the language being loaded
    // (a use after free that the address sanitizer reports). Vertical text is not what a caption
    // around a click reads, and jpn_vert is not in the program's data folder anyway.
    // No word lists either: a caption is a label, a name or a file, seldom a dictionary's word,
    // and the beam search over them took a tenth of a Japanese caption's time for the same
    // readings (bench captions).
    char load_sublangs[] = "tessedit_load_sublangs";
    char load_system_dawg[] = "load_system_dawg";
    char load_freq_dawg[] = "load_freq_dawg";
    char nothing[] = "";
    char on[] = "1";
    char off[] = "0";
    char *word_lists = reading.word_lists ? on : off;
    char *variables[] = {load_sublangs, load_system_dawg, load_freq_dawg};
    char *values[] = {nothing, word_lists, word_lists};
    if (library.init(engine.get(), data_folder.constData(), languages.constData(), tesseract::OEM_DEFAULT,
                     nullptr, 0, variables, values, int(std::size(variables)), false) != 0)
        throw PlatformError(
            QStringLiteral("言語データ %1 を読み込めません").arg(QString::fromLatin1(languages)));
    // Tesseract's own messages go to standard error, "Estimating resolution as …" for every
    // capture among them: the program's output is its own lines only.
    library.set_variable(engine.get(), "debug_file", "/dev/null");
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
    std::unique_lock lock(mutex);
    for (;;) {
        if (!idle.empty()) {
            // The most recently used, so that the others stay idle long enough to be released.
            TessBaseApiPtr engine = std::move(idle.back().engine);
            idle.pop_back();
            return engine;
        }
        if (alive < limits.max_engines)
            break;
        changed.wait(lock);
    }
    ++alive;
    lock.unlock();
    // Created outside the lock, so one slow creation does not hold up threads that find an
    // idle engine.
    try {
        TessBaseApiPtr engine = create_engine();
        lock.lock();
        ++created;
        return engine;
    } catch (...) {
        lock.lock();
        --alive;
        changed.notify_all();
        throw;
    }
}

void TesseractEnginePool::give_back(TessBaseApiPtr engine)
{
    {
        const std::lock_guard lock(mutex);
        idle.push_back({std::move(engine), Clock::now()});
    }
    changed.notify_all();
}

void TesseractEnginePool::warm_up()
{
    give_back(take_engine());
}

void TesseractEnginePool::release_idle_engines(std::stop_token stop)
{
    std::unique_lock lock(mutex);
    while (!stop.stop_requested()) {
        // Released oldest first, never the last engine, and destroyed outside the lock.
        std::vector<TessBaseApiPtr> released;
        const Clock::time_point now = Clock::now();
        while (alive > 1 && !idle.empty() && idle.front().since + limits.idle_timeout <= now) {
            released.push_back(std::move(idle.front().engine));
            idle.erase(idle.begin());
            --alive;
        }
        if (!released.empty()) {
            lock.unlock();
            released.clear();
            return_free_memory_to_system();
            lock.lock();
            continue;
        }
        // Asleep while one engine or none is kept: no wake-ups when idle.
        if (alive > 1 && !idle.empty())
            changed.wait_until(lock, stop, idle.front().since + limits.idle_timeout,
                               [] { return false; });
        else
            changed.wait(lock, stop, [this] { return alive > 1 && !idle.empty(); });
    }
}

int TesseractEnginePool::engines_created() const
{
    const std::lock_guard lock(mutex);
    return created;
}

int TesseractEnginePool::engines_alive() const
{
    const std::lock_guard lock(mutex);
    return alive;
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
    // A whole image may hold light text on a dark ground: a line read unsure is tried inverted.
    library.set_variable(engine.get(), "tessedit_do_invert", "1");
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
    // The words come from strips already made dark ink on white paper, a plate's text included
    // (ocr_image.h): Tesseract's second try at an unsure line inverted finds nothing there, and
    // took a quarter of an English caption's time; now and then it also took a wrong reading.
    library.set_variable(engine.get(), "tessedit_do_invert", reading.inverted_retry ? "1" : "0");
    library.set_image(engine.get(), pixels.constBits(), pixels.width(), pixels.height(),
                      pixels.depth() / 8, int(pixels.bytesPerLine()));
    if (reading.resolution > 0)
        library.set_source_resolution(engine.get(), reading.resolution);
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
