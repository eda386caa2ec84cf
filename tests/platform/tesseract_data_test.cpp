#include "platform/tesseract/tesseract_backend.h"
#include "platform/tesseract/tesseract_data.h"
#include "support/qt_print.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A file laid out as Tesseract's language data: a count, that many offsets, then the entries.
QByteArray table_file(qint32 count, const std::vector<qint64> &offsets, qint64 body)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(count, bytes.data());
    for (const qint64 offset : offsets) {
        QByteArray field(8, '\0');
        qToLittleEndian(offset, field.data());
        bytes += field;
    }
    bytes += QByteArray(body, 'x');
    return bytes;
}

QString write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

TEST(TesseractData, TableOfContentsIsChecked)
{
    const QTemporaryDir dir;
    const QString damaged = QStringLiteral("t.traineddata が壊れています");
    const struct
    {
        const char *what;
        QByteArray bytes;
        QString problem;
    } cases[] = {
        // Entries 0 and 2 present, 1 absent: 4 + 3 * 8 = 28 bytes of table, then 100 of entries.
        {"whole", table_file(3, {28, -1, 60}, 100), QString()},
        {"the last entry reaching the end", table_file(2, {20, 120}, 100), QString()},
        {"empty", QByteArray(), damaged},
        {"shorter than its count", QByteArray(3, '\1'), damaged},
        {"no entries", table_file(0, {}, 100), damaged},
        {"a count no model has", table_file(5000, {}, 100), damaged},
        {"cut inside the table", table_file(3, {28, 40}, 0), damaged},
        {"an offset past the end", table_file(2, {20, 500}, 100), damaged},
        {"offsets going back", table_file(3, {28, 90, 60}, 100), damaged},
        {"an offset inside the table", table_file(2, {8, 40}, 100), damaged},
        {"every entry absent", table_file(2, {-1, -1}, 100), damaged},
        {"text", QByteArray("not a model at all\n"), damaged},
    };
    for (const auto &c : cases)
        EXPECT_EQ(traineddata_problem(write(dir, QStringLiteral("t.traineddata"), c.bytes)),
                  c.problem)
            << c.what;
    EXPECT_EQ(traineddata_problem(dir.filePath(QStringLiteral("none.traineddata"))).left(25),
              QStringLiteral("none.traineddata を開けません: "));
}

// The models that the program may read pass the check: Debian's, and the build's own.
TEST(TesseractData, InstalledModelsAreWhole)
{
    int checked = 0;
    for (const QString &folder : language_data_folders()) {
        for (const char *language : {"jpn", "eng"}) {
            const QString path = QDir(folder).filePath(QString::fromLatin1(language) +
                                                       QStringLiteral(".traineddata"));
            if (!QFileInfo(path).isFile())
                continue;
            EXPECT_EQ(traineddata_problem(path), QString()) << path.toStdString();
            ++checked;
        }
    }
    EXPECT_GE(checked, 2);
}

TEST(TesseractData, OwnFolderThenTheEnvironmentThenDebian)
{
    const QByteArray before = qgetenv("TESSDATA_PREFIX");
    qputenv("TESSDATA_PREFIX", "/somewhere/tessdata");
    const QStringList with_prefix = language_data_folders();
    qunsetenv("TESSDATA_PREFIX");
    const QStringList without = language_data_folders();
    if (!before.isNull())
        qputenv("TESSDATA_PREFIX", before);

    // This test program lies one folder below the build, as the program does.
    const QString own =
        QDir::cleanPath(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() +
                        QStringLiteral("/../share/torebina/tessdata"));
    const QString debian = QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
    EXPECT_EQ(with_prefix, (QStringList{own, QStringLiteral("/somewhere/tessdata"), debian}));
    EXPECT_EQ(without, (QStringList{own, debian}));
}

TEST(TesseractData, TheFirstFolderHoldingEveryLanguageWholeIsChosen)
{
    const QTemporaryDir root;
    const QByteArray model = table_file(2, {20, 60}, 100);
    const auto folder = [&](const char *name, const QStringList &files, const QByteArray &bytes) {
        const QString path = root.filePath(QLatin1String(name));
        QDir().mkpath(path);
        for (const QString &file : files) {
            QFile out(QDir(path).filePath(file));
            if (!out.open(QIODevice::WriteOnly))
                ADD_FAILURE() << "cannot write " << file.toStdString();
            out.write(bytes);
        }
        return path;
    };
    const QString both = folder("both", {"jpn.traineddata", "eng.traineddata"}, model);
    const QString other = folder("other", {"jpn.traineddata", "eng.traineddata"}, model);
    const QString only_jpn = folder("only_jpn", {"jpn.traineddata"}, model);
    const QString broken = folder("broken", {"jpn.traineddata", "eng.traineddata"}, "junk");
    const QString unrelated = folder("unrelated", {"deu.traineddata"}, model);
    const QString absent = root.filePath(QStringLiteral("absent"));

    const struct
    {
        const char *what;
        QStringList folders;
        QString chosen;
        QStringList passed_over;
    } cases[] = {
        {"the first", {both, other}, both, {}},
        {"absent and unrelated folders are passed over silently",
         {absent, unrelated, other},
         other,
         {}},
        {"a folder with one language",
         {only_jpn, both},
         both,
         {only_jpn + QStringLiteral(" は使いません (eng.traineddata がありません)")}},
        {"damaged files",
         {broken, both},
         both,
         {broken + QStringLiteral(" は使いません (jpn.traineddata が壊れています、"
                                  "eng.traineddata が壊れています)")}},
        {"none",
         {absent, only_jpn},
         QString(),
         {only_jpn + QStringLiteral(" は使いません (eng.traineddata がありません)")}},
        {"no folders", {}, QString(), {}},
    };
    for (const auto &c : cases) {
        const LanguageDataChoice choice = choose_language_data(c.folders, "jpn+eng");
        EXPECT_EQ(choice.folder, c.chosen) << c.what;
        EXPECT_EQ(choice.passed_over, c.passed_over) << c.what;
    }
}

// The careful readings need the surer Japanese model beside the quick ones; without it whole,
// there are none, the quick reading takes both languages, and the Japanese model alone is the
// quick one.
TEST(TesseractData, TheCarefulModelsAreThoseOfTheFolder)
{
    const QTemporaryDir root;
    const QByteArray model = table_file(2, {20, 60}, 100);
    const struct
    {
        const char *what;
        QByteArray best; // the bytes of jpn_best.traineddata, none when null
        QByteArray quick;
        QByteArray careful;
        QByteArray japanese;
    } cases[] = {
        {"the surer model there", model, "jpn", "jpn_best+eng", "jpn_best"},
        {"no surer model", QByteArray(), "jpn+eng", "", "jpn"},
        {"a damaged surer model", "junk", "jpn+eng", "", "jpn"},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString folder = root.filePath(QString::number(n++));
        QDir().mkpath(folder);
        if (!c.best.isNull()) {
            QFile out(QDir(folder).filePath(QStringLiteral("jpn_best.traineddata")));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.best);
        }
        const TesseractModels models = TesseractModels::in(folder);
        EXPECT_EQ(models.quick, c.quick) << c.what;
        EXPECT_EQ(models.careful, c.careful) << c.what;
        EXPECT_EQ(models.japanese, c.japanese) << c.what;
    }
}

} // namespace
