#include "torebina_process.h"

#include "support/build_paths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

TorebinaProcess::TorebinaProcess(const QStringList &settings, const QStringList &environment,
                                 const QMap<QString, QByteArray> &history)
    : own_folder(std::make_unique<QTemporaryDir>())
{
    if (!own_folder->isValid() || !prepare_folder(own_folder->path(), settings, history))
        return;
    working_folder = own_folder->path();
    start(environment);
}

TorebinaProcess::TorebinaProcess(const QString &folder, const QStringList &environment,
                                 const QStringList &command)
    : working_folder(folder)
{
    start(environment, command);
}

bool TorebinaProcess::prepare_folder(const QString &folder, const QStringList &settings,
                                     const QMap<QString, QByteArray> &history)
{
    const QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("history")))
        return false;
    for (auto it = history.cbegin(); it != history.cend(); ++it) {
        QFile file(dir.filePath(QStringLiteral("history/") + it.key()));
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
            return false;
    }
    QFile ini(dir.filePath(QStringLiteral("setting.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = ("[Settings]\n" + settings.join(u'\n') + u'\n').toUtf8();
    return ini.write(bytes) == bytes.size();
}

void TorebinaProcess::start(const QStringList &environment, const QStringList &command)
{
    const bool platform_named =
        std::any_of(environment.begin(), environment.end(), [](const QString &entry) {
            return entry.section(u'=', 0, 0) == QLatin1String("QT_QPA_PLATFORM");
        });
    // TOREBINA_PROGRAM: another build of the program, for a benchmark's figures before a change.
    process = std::make_unique<ChildProcess>(
        command.isEmpty()
            ? QStringList{qEnvironmentVariable("TOREBINA_PROGRAM", build_paths::torebina())}
            : command,
        working_folder,
        platform_named ? environment
                       : QStringList{QStringLiteral("QT_QPA_PLATFORM=xcb")} + environment);
}

std::optional<int> TorebinaProcess::wait_for_exit(int timeout_ms)
{
    return process ? process->wait_for_exit(timeout_ms) : std::nullopt;
}

QByteArray TorebinaProcess::history_text() const
{
    QFile file(history_path(QStringLiteral("history.txt")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList TorebinaProcess::history_lines() const
{
    return QString::fromUtf8(history_text()).split(u'\n', Qt::SkipEmptyParts);
}

QStringList TorebinaProcess::history_images() const
{
    return QDir(QDir(working_folder).filePath(QStringLiteral("history")))
        .entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
}

QString TorebinaProcess::history_path(const QString &name) const
{
    return QDir(working_folder).filePath(QStringLiteral("history/") + name);
}

QStringList TorebinaProcess::take_output(int quiet_ms)
{
    QStringList lines;
    while (process) {
        const std::optional<QString> line = process->read_line(quiet_ms);
        if (!line)
            break;
        // The start names the folder of its OCR language data, as it should every time: that
        // line is no finding. A problem with the data is printed without a path and stays.
        if (line->startsWith(QStringLiteral("Tesseract 言語データ: /")))
            continue;
        lines.append(*line);
    }
    return lines;
}

bool xdotool(const QStringList &arguments)
{
    return run_command(QStringList{QStringLiteral("xdotool")} + arguments) == 0;
}

std::optional<QPoint> pointer_position()
{
    QString output;
    if (run_command({QStringLiteral("xdotool"), QStringLiteral("getmouselocation"),
                     QStringLiteral("--shell")},
                    &output) != 0)
        return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral(R"(X=(-?\d+)\s+Y=(-?\d+))"));
    const QRegularExpressionMatch match = pattern.match(output);
    if (!match.hasMatch())
        return std::nullopt;
    return QPoint(match.captured(1).toInt(), match.captured(2).toInt());
}

bool move_pointer(QPoint point)
{
    // Not "mousemove --sync": it waits for a motion, and there is none when the pointer is
    // already there.
    if (!xdotool(
            {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())}))
        return false;
    return wait_until([&] { return pointer_position() == point; }, 10000);
}

bool window_manager_running()
{
    QString output;
    run_command({QStringLiteral("xprop"), QStringLiteral("-root"),
                 QStringLiteral("_NET_SUPPORTING_WM_CHECK")},
                &output);
    return output.contains(QLatin1String("window id"));
}

QList<unsigned long> stacking_order()
{
    QString output;
    run_command({QStringLiteral("xprop"), QStringLiteral("-root"),
                 QStringLiteral("_NET_CLIENT_LIST_STACKING")},
                &output);
    QList<unsigned long> windows;
    static const QRegularExpression id(QStringLiteral(R"(0x[0-9a-fA-F]+)"));
    for (QRegularExpressionMatchIterator it = id.globalMatch(output); it.hasNext();)
        windows.append(it.next().captured().toULong(nullptr, 16));
    return windows;
}

QList<unsigned long> visible_windows(pid_t pid, const QString &title)
{
    QStringList command = {QStringLiteral("xdotool"), QStringLiteral("search"),
                           QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                           QString::number(pid)};
    if (!title.isEmpty())
        command += {QStringLiteral("--name"), title};
    QString output;
    run_command(command, &output);
    QList<unsigned long> windows;
    for (const QString &line : output.split(u'\n', Qt::SkipEmptyParts))
        windows.append(line.trimmed().toULong());
    return windows;
}

bool kept_above(unsigned long window)
{
    QString output;
    run_command({QStringLiteral("xprop"), QStringLiteral("-id"), QString::number(window),
                 QStringLiteral("_NET_WM_STATE")},
                &output);
    return output.contains(QLatin1String("_NET_WM_STATE_ABOVE"));
}

bool activate_window(unsigned long window)
{
    const QString command =
        window_manager_running() ? QStringLiteral("windowactivate") : QStringLiteral("windowfocus");
    return xdotool({command, QStringLiteral("--sync"), QString::number(window)});
}

namespace {

std::optional<int> number_after(const QString &text, const QString &label)
{
    const QRegularExpression pattern(QRegularExpression::escape(label) +
                                     QStringLiteral(R"(\s*(-?\d+))"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

} // namespace

std::optional<QRect> outer_window_rect(unsigned long window)
{
    QString info;
    if (run_command({QStringLiteral("xwininfo"), QStringLiteral("-id"), QString::number(window)},
                    &info) != 0)
        return std::nullopt;
    const std::optional<int> x = number_after(info, QStringLiteral("Absolute upper-left X:"));
    const std::optional<int> y = number_after(info, QStringLiteral("Absolute upper-left Y:"));
    const std::optional<int> width = number_after(info, QStringLiteral("Width:"));
    const std::optional<int> height = number_after(info, QStringLiteral("Height:"));
    if (!x || !y || !width || !height)
        return std::nullopt;
    QRect rect(*x, *y, *width, *height);

    QString extents;
    run_command({QStringLiteral("xprop"), QStringLiteral("-id"), QString::number(window),
                 QStringLiteral("_NET_FRAME_EXTENTS")},
                &extents);
    static const QRegularExpression values(
        QStringLiteral(R"(=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+))"));
    if (const QRegularExpressionMatch m = values.match(extents); m.hasMatch())
        rect.adjust(-m.captured(1).toInt(), -m.captured(3).toInt(), m.captured(2).toInt(),
                    m.captured(4).toInt());
    return rect;
}
