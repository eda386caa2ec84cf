#include "history_input.h"

#include "core/text_lines.h"
#include "report_error.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

bool has_image_extension(const QString &name)
{
    return name.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive);
}

} // namespace

QStringList read_history_lines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(path + QStringLiteral(": ") + file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ReportError(path + QStringLiteral(": ") + file.errorString());

    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        throw ReportError(path + QStringLiteral(": UTF-8 として読めないバイトがあります"));
    return split_text_lines(text);
}

RecordImageListing::RecordImageListing(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return;
    // QDirIterator skips a folder it cannot open without a word.
    if (!info.isReadable() || !info.isExecutable())
        throw ReportError(folder + QStringLiteral(": フォルダを読み取れません"));

    // QDirIterator keeps the order of the directory listing; QDir would sort.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString name = it.nextFileInfo().fileName();
        names.append(name);
        const qsizetype underscore = name.indexOf(u'_');
        if (underscore < 0 || !has_image_extension(name))
            continue;
        const QString prefix = name.left(underscore);
        if (!first_by_prefix.contains(prefix))
            first_by_prefix.insert(prefix, name);
    }
}

std::optional<QString> RecordImageListing::find(const QString &seq) const
{
    if (!seq.contains(u'_')) {
        const auto it = first_by_prefix.constFind(seq);
        if (it == first_by_prefix.cend())
            return std::nullopt;
        return *it;
    }
    const QString prefix = seq + u'_';
    for (const QString &name : names) {
        if (name.startsWith(prefix) && has_image_extension(name))
            return name;
    }
    return std::nullopt;
}
