#include "tesseract_data.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

// Tesseract reads a larger count as a file of the other byte order; every published model is
// little-endian.
constexpr qint32 MAX_TABLE_ENTRIES = 1000;

QString program_data_folder()
{
    // /proc/self/exe rather than QCoreApplication: the facilities are probed before it exists in
    // tests and benchmarks, and it names the real file behind a symbolic link in a bin folder.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (exe.isEmpty())
        return {};
    return QDir::cleanPath(QFileInfo(exe).absolutePath() +
                           QStringLiteral("/../share/torebina/tessdata"));
}

} // namespace

QStringList language_data_folders()
{
    QStringList folders;
    if (const QString own = program_data_folder(); !own.isEmpty())
        folders.append(own);
    if (const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX"); !prefix.isEmpty())
        folders.append(prefix);
    folders.append(QString::fromLatin1(DEBIAN_LANGUAGE_DATA));
    return folders;
}

QString traineddata_problem(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1 を開けません: %2")
            .arg(QFileInfo(path).fileName(), file.errorString());
    const QString damaged = QStringLiteral("%1 が壊れています").arg(QFileInfo(path).fileName());
    const qint64 size = file.size();
    qint32 count = 0;
    if (file.read(reinterpret_cast<char *>(&count), sizeof count) != sizeof count)
        return damaged;
    count = qFromLittleEndian(count);
    if (count < 1 || count > MAX_TABLE_ENTRIES)
        return damaged;
    const qint64 table_end = qint64(sizeof count) + qint64(count) * qint64(sizeof(qint64));
    if (size < table_end)
        return damaged;
    const QByteArray table = file.read(table_end - qint64(sizeof count));
    if (table.size() != table_end - qint64(sizeof count))
        return damaged;
    // Tesseract sizes each entry as the distance to the next present one: an offset outside the
    // file or one below its predecessor would make it read past the end or allocate wildly.
    qint64 previous = table_end;
    bool any = false;
    for (qint32 i = 0; i < count; ++i) {
        const qint64 offset = qFromLittleEndian<qint64>(table.constData() + i * sizeof(qint64));
        if (offset == -1)
            continue;
        if (offset < previous || offset > size)
            return damaged;
        previous = offset;
        any = true;
    }
    return any ? QString() : damaged;
}

LanguageDataChoice choose_language_data(const QStringList &folders, const QByteArray &languages)
{
    LanguageDataChoice choice;
    for (const QString &folder : folders) {
        QStringList problems;
        int present = 0;
        for (const QByteArray &language : languages.split('+')) {
            const QString name = QString::fromLatin1(language) + QStringLiteral(".traineddata");
            const QString path = QDir(folder).filePath(name);
            if (!QFileInfo(path).isFile()) {
                problems.append(QStringLiteral("%1 がありません").arg(name));
                continue;
            }
            ++present;
            if (const QString problem = traineddata_problem(path); !problem.isEmpty())
                problems.append(problem);
        }
        if (problems.isEmpty()) {
            choice.folder = folder;
            return choice;
        }
        if (present > 0)
            choice.passed_over.append(QStringLiteral("%1 は使いません (%2)")
                                          .arg(folder, problems.join(QStringLiteral("、"))));
    }
    return choice;
}
