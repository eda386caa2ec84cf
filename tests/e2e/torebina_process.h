#pragma once

#include "desktop/child_process.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

// The program under test, started in a fresh folder of its own with a settings file written
// before it starts; ended by its process id when the object goes.
class TorebinaProcess
{
public:
    // settings: "key = value" lines of the [Settings] section; environment: NAME=VALUE entries
    // added to the test's own, or a NAME alone to leave out (QT_QPA_PLATFORM is xcb unless
    // named); history: files put into the history folder before it starts.
    explicit TorebinaProcess(const QStringList &settings, const QStringList &environment = {},
                             const QMap<QString, QByteArray> &history = {});
    // Started in a folder that the caller owns and has prepared (prepare_folder), which may
    // already hold what an earlier run left. command: the program and its arguments, when not the
    // build's program without any.
    TorebinaProcess(const QString &folder, const QStringList &environment,
                    const QStringList &command = {});

    // The settings file and the history folder with its files, as the constructors above expect.
    static bool prepare_folder(const QString &folder, const QStringList &settings,
                               const QMap<QString, QByteArray> &history);

    bool started() const { return process && process->started(); }
    pid_t process_id() const { return process ? process->process_id() : -1; }
    const QString &folder_path() const { return working_folder; }
    // Its exit status once it has ended, or nothing while it still runs after timeout_ms.
    std::optional<int> wait_for_exit(int timeout_ms);
    QByteArray history_text() const;
    QStringList history_lines() const;
    // The names of the PNG files in the history folder, sorted.
    QStringList history_images() const;
    QString history_path(const QString &name) const;
    // Every line printed since the last call, but for the start's line naming the OCR language
    // data folder; waits up to quiet_ms for each further one.
    QStringList take_output(int quiet_ms);

private:
    void start(const QStringList &environment, const QStringList &command = {});

    std::unique_ptr<QTemporaryDir> own_folder;
    QString working_folder;
    std::unique_ptr<ChildProcess> process;
};

// Runs xdotool with these arguments; true when it succeeded.
bool xdotool(const QStringList &arguments);
std::optional<QPoint> pointer_position();
// Moves the pointer and waits until the server has it there.
bool move_pointer(QPoint point);
bool window_manager_running();
// The window manager's top-level windows from the bottom to the top (_NET_CLIENT_LIST_STACKING).
QList<unsigned long> stacking_order();
// The process's visible top-level windows whose title contains title.
QList<unsigned long> visible_windows(pid_t pid, const QString &title = {});
// Whether the window manager keeps the window above ordinary ones (_NET_WM_STATE_ABOVE).
bool kept_above(unsigned long window);
// Gives the window the keyboard focus without a click: through the window manager when one
// runs, else directly.
bool activate_window(unsigned long window);
// The top-level window as the user sees it: under a window manager with its frame, from the
// client's place and _NET_FRAME_EXTENTS.
std::optional<QRect> outer_window_rect(unsigned long window);
