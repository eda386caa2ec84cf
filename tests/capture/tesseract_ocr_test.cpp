#include "capture/lanczos.h"
#include "capture/ocr_engines.h"
#include "platform/platform_error.h"
#include "platform/tesseract/tesseract_backend.h"
#include "platform/tesseract/tesseract_engine_pool.h"
#include "platform/tesseract/tesseract_library.h"
#include "platform/tesseract/tesseract_startup.h"
#include "support/qt_print.h"
#include "support/rendered_label.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <latch>
#include <thread>

namespace {

const QStringList LABELS = {"ファイル", "編集",   "保存",     "表示",
                            "OK",       "Cancel", "Settings", "Open File"};

// A label as the screen shows it, cut out as the worker cuts its 120 x 40 box around a click
// and enlarged 2x with Lanczos.
QImage ocr_image_of(const QString &label)
{
    return lanczos_resize(label_box(label), 240, 80);
}

// Tesseract's Japanese model puts spaces between characters; the worker's caption cleaning
// deals with them, so they are not compared here.
QString without_spaces(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

class TesseractOcr : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QString failure;
        library = TesseractLibrary::load(&failure);
        ASSERT_TRUE(library) << failure.toStdString();
        data = choose_language_data(language_data_folders(), TESSERACT_LANGUAGES).folder;
        ASSERT_FALSE(data.isEmpty());
    }
    static const TesseractLibrary *library;
    // The folder the program reads its language data from.
    static QString data;
};
const TesseractLibrary *TesseractOcr::library = nullptr;
QString TesseractOcr::data;

TEST_F(TesseractOcr, ReadsShortJapaneseAndEnglishLabels)
{
    const TesseractProbe probe = probe_tesseract();
    ASSERT_TRUE(probe.engine) << probe.failure.toStdString();
    for (const QString &label : LABELS) {
        SCOPED_TRACE(label.toStdString());
        const QString text = run_tesseract_ocr(ocr_image_of(label), *probe.engine);
        EXPECT_EQ(without_spaces(text), without_spaces(label)) << text.toStdString();
    }
}

TEST_F(TesseractOcr, NothingToReadGivesBlank)
{
    TesseractEnginePool pool(*library, data, TESSERACT_LANGUAGES);
    QImage blank(240, 80, QImage::Format_RGB888);
    blank.fill(Qt::white);
    EXPECT_EQ(pool.recognize(blank).trimmed(), "");
    EXPECT_EQ(pool.recognize(QImage(2, 2, QImage::Format_RGB888)), "");
    EXPECT_EQ(pool.recognize(QImage()), "");
}

TEST_F(TesseractOcr, MissingLanguageDataIsAFailure)
{
    // Tesseract's own Init succeeds as long as one language of the set loads.
    for (const char *languages : {"jpn+zzz", "zzz+eng"}) {
        TesseractEnginePool pool(*library, data, languages);
        try {
            pool.warm_up();
            ADD_FAILURE() << languages << " accepted";
        } catch (const PlatformError &e) {
            EXPECT_EQ(e.message(), "言語データ zzz を読み込めません");
        }
        EXPECT_EQ(pool.engines_alive(), 0);
    }

    // The start-up finds missing data without creating an engine.
    const QTemporaryDir empty;
    const TesseractProbe probe = probe_tesseract({}, {empty.path()});
    EXPECT_FALSE(probe.engine);
    EXPECT_EQ(probe.failure, "言語データ jpn を読み込めません");
    EXPECT_TRUE(probe.passed_over.isEmpty());
}

// The program's own folder comes first; a folder whose data are damaged is passed over, and the
// engine reads with the next one.
TEST_F(TesseractOcr, TheFirstFolderWithWholeDataIsRead)
{
    const QTemporaryDir own;
    QFile half(QDir(own.path()).filePath(QStringLiteral("jpn.traineddata")));
    QFile whole(QDir(data).filePath(QStringLiteral("jpn.traineddata")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    ASSERT_TRUE(half.open(QIODevice::WriteOnly));
    half.write(whole.read(whole.size() / 2));
    half.close();
    ASSERT_TRUE(QFile::copy(QDir(data).filePath(QStringLiteral("eng.traineddata")),
                            QDir(own.path()).filePath(QStringLiteral("eng.traineddata"))));

    const TesseractProbe probe = probe_tesseract({}, {own.path(), data});
    ASSERT_TRUE(probe.engine) << probe.failure.toStdString();
    EXPECT_EQ(probe.data_folder, data);
    EXPECT_EQ(
        probe.passed_over,
        QStringList{own.path() + QStringLiteral(" は使いません (jpn.traineddata が壊れています)")});
    EXPECT_EQ(
        without_spaces(run_tesseract_ocr(ocr_image_of(QStringLiteral("保存")), *probe.engine)),
        "保存");

    const TesseractProbe data_first = probe_tesseract({}, {data, own.path()});
    EXPECT_EQ(data_first.data_folder, data);
    EXPECT_TRUE(data_first.passed_over.isEmpty());
}

// A recognition that comes while the start-up's engine is being made waits for it: one engine,
// not two made side by side.
TEST_F(TesseractOcr, RecognitionWaitsForTheBackgroundEngine)
{
    TesseractStartup startup(data, TesseractModels::in(data), [](const QString &failure) {
        ADD_FAILURE() << "reported absent: " << failure.toStdString();
    });
    EXPECT_EQ(without_spaces(startup.recognize(ocr_image_of(QStringLiteral("保存")))), "保存");
    ASSERT_TRUE(startup.pool());
    EXPECT_EQ(startup.pool()->engines_created(), 1);
}

// The readings of an unsure strip by the careful models and by the Japanese model alone use
// engines of their own: the quick pool makes none for them.
TEST_F(TesseractOcr, CarefulAndJapaneseReadingsHaveEnginesOfTheirOwn)
{
    const TesseractModels models = TesseractModels::in(data);
    // The build's data folder holds the surer Japanese model.
    EXPECT_EQ(models.quick, "jpn");
    EXPECT_EQ(models.careful, "jpn_best+eng");
    EXPECT_EQ(models.japanese, "jpn_best");
    TesseractStartup startup(data, models, [](const QString &failure) {
        ADD_FAILURE() << "reported absent: " << failure.toStdString();
    });
    const QImage image = lanczos_resize(label_box(QStringLiteral("保存")), 360, 120);
    for (const auto &read : {&TesseractStartup::recognize_careful_words,
                             &TesseractStartup::recognize_japanese_words}) {
        QString text;
        for (const OcrWord &word : (startup.*read)(image))
            text += word.text;
        EXPECT_EQ(without_spaces(text), "保存");
    }
    ASSERT_TRUE(startup.pool());
    EXPECT_EQ(startup.pool()->engines_created(), 1);
}

// Two workers at once get exactly the texts of one engine used alone, and the pool grows to
// two engines, not one per call.
TEST_F(TesseractOcr, PoolUnderTwoThreadsMatchesOneEngine)
{
    std::vector<QImage> images;
    for (const QString &label : LABELS)
        images.push_back(ocr_image_of(label));

    TesseractEnginePool single(*library, data, TESSERACT_LANGUAGES);
    QStringList expected;
    for (const QImage &image : images)
        expected.append(single.recognize(image));
    EXPECT_EQ(single.engines_created(), 1);

    TesseractEnginePool pool(*library, data, TESSERACT_LANGUAGES);
    QStringList results[2];
    const auto work = [&](int index) {
        for (int round = 0; round < 2; ++round)
            for (const QImage &image : images)
                results[index].append(pool.recognize(image));
    };
    std::thread first(work, 0);
    std::thread second(work, 1);
    first.join();
    second.join();
    for (const QStringList &result : results)
        EXPECT_EQ(result, expected + expected);
    EXPECT_GE(pool.engines_created(), 1);
    EXPECT_LE(pool.engines_created(), 2);
}

// Two recognitions that start together while no engine exists. Each engine takes a good part
// of a second to make, so both are made side by side unless the bound says otherwise.
int engines_for_two_at_once(TesseractEnginePool &pool, const QImage &image, QString *texts)
{
    std::latch start(2);
    const auto work = [&](int index) {
        start.arrive_and_wait();
        texts[index] = pool.recognize(image);
    };
    std::thread first(work, 0);
    std::thread second(work, 1);
    first.join();
    second.join();
    return pool.engines_created();
}

// The pool never holds more engines than its bound, and of a burst's engines it lets go all but
// one once they have been idle for a while.
TEST_F(TesseractOcr, PoolIsBoundedAndReleasesIdleEngines)
{
    const QImage image = ocr_image_of(QStringLiteral("Settings"));
    QString texts[2];

    TesseractEnginePool one(*library, data, TESSERACT_LANGUAGES,
                            {1, std::chrono::milliseconds(50)});
    EXPECT_EQ(engines_for_two_at_once(one, image, texts), 1);
    EXPECT_EQ(texts[0], texts[1]);
    EXPECT_EQ(without_spaces(texts[0]), "Settings");

    TesseractEnginePool two(*library, data, TESSERACT_LANGUAGES,
                            {2, std::chrono::milliseconds(50)});
    ASSERT_EQ(engines_for_two_at_once(two, image, texts), 2);
    EXPECT_EQ(texts[0], texts[1]);
    const QDeadlineTimer deadline(10000);
    while (two.engines_alive() > 1 && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(two.engines_alive(), 1);
    // The one kept serves at once.
    EXPECT_EQ(without_spaces(two.recognize(image)), "Settings");
    EXPECT_EQ(two.engines_created(), 2);
}

} // namespace
