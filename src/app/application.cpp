#include "application.h"

#include "app/main_window.h"
#include "app/qt_translations.h"
#include "app/records_folder.h"
#include "app/start_options.h"
#include "capture/recording_session.h"
#include "core/constants.h"
#include "core/diagnostics.h"
#include "core/memory_release.h"
#include "platform/facilities.h"
#include "platform/gnome/extension_installer.h"
#include "platform/platform_error.h"
#include "platform/posix/folder_lock.h"
#include "platform/posix/termination_signals.h"
#include "records/record_store.h"
#include "settings/configuration.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QTextStream>
#include <QTimer>
#include <climits>
#include <unistd.h>

namespace {

// A start that cannot go on: the reason on standard output and, since a start from the menu has
// no terminal to show it, in a message box when there is a screen to show one on.
int refuse_start(int &argc, char **argv, const QString &reason, const QString &box_text,
                 int exit_status)
{
    print_diagnostic(QStringLiteral("起動エラー"), reason);
    // Without a display Qt ends the process instead of reporting.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return exit_status;
    QApplication app(argc, argv);
    const std::unique_ptr<QTranslator> translations = install_qt_translations();
    // Nobody could close a box there.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("エラー"), box_text, QMessageBox::Ok);
        // The copy already running keeps its window above ordinary ones: in their layer the box
        // could open hidden behind it.
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
    }
    return exit_status;
}

// A second copy in the same folder would number its records independently of the first: lines
// given twice, and images of one number and second written over each other.
int refuse_busy_folder(int &argc, char **argv)
{
    const QString folder = QDir::currentPath();
    return refuse_start(argc, argv,
                        QStringLiteral("%1 は実行中の別のトレビナが使用しています").arg(folder),
                        QStringLiteral("このフォルダは実行中の別のトレビナが使用しています。\n%1"
                                       "\n\n同じフォルダでは一つしか起動できません。")
                            .arg(QDir::toNativeSeparators(folder)),
                        1);
}

int refuse_records_folder(int &argc, char **argv, const RecordsFolder &records)
{
    return refuse_start(argc, argv, records.error,
                        QStringLiteral("記録フォルダを使用できません。\n%1").arg(records.error),
                        records.exit_status);
}

// --install-gnome-extension: installs and switches on the GNOME Shell extension for the user,
// whether or not the shell runs, and leaves.
int install_extension_and_leave(int argc, char **argv)
{
    // GNOME's settings are written through the session bus, which does not exist before the
    // first login: the install then runs again under a bus of its own.
    if (gnome_settings_need_a_bus() && !qEnvironmentVariableIsSet("TOREBINA_INSTALL_UNDER_BUS")) {
        setenv("TOREBINA_INSTALL_UNDER_BUS", "1", 1);
        // By its path: by the time the bus's runner starts it, /proc/self/exe is the runner.
        char self[PATH_MAX] = {};
        if (readlink("/proc/self/exe", self, sizeof self - 1) > 0)
            execlp("dbus-run-session", "dbus-run-session", "--", self, "--install-gnome-extension",
                   static_cast<char *>(nullptr));
    }
    QCoreApplication app(argc, argv);
    try {
        QTextStream(stdout) << install_gnome_extension() << Qt::endl;
        return 0;
    } catch (const std::exception &e) {
        print_diagnostic(QStringLiteral("拡張機能のインストールエラー"), error_text(e));
        return 1;
    }
}

} // namespace

int run_application(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--install-gnome-extension") == 0)
            return install_extension_and_leave(argc, argv);
    }
    StartOptions options = parse_start_options(argc, argv);
    int &qt_argc = options.qt_argc;
    char **qt_argv = options.qt_argv.data();
    // Every file of the program is addressed relative to the working folder, so moving there
    // first takes the lock, the settings, the history and the reports along.
    const RecordsFolder records = prepare_records_folder(options);
    if (!records.error.isEmpty())
        return refuse_records_folder(qt_argc, qt_argv, records);
    if (!records.path.isEmpty() && !QDir::setCurrent(records.path))
        return refuse_records_folder(
            qt_argc, qt_argv,
            {QString(),
             QStringLiteral("%1 に移動できません").arg(QDir::toNativeSeparators(records.path)),
             EXIT_FOLDER_NOT_WRITABLE});

    // Before any file of the folder is read or written.
    const FolderLock folder_lock(QStringLiteral("."));
    if (folder_lock.state() == FolderLock::State::Busy)
        return refuse_busy_folder(qt_argc, qt_argv);
    if (folder_lock.state() == FolderLock::State::Unavailable)
        print_diagnostic(QStringLiteral("フォルダロックエラー"), folder_lock.error());

    keep_freed_memory_small();
    Facilities facilities = probe_facilities();

    Configuration configuration;
    load_configuration(configuration);

    if (!QDir().mkpath(IMG_DIR))
        print_diagnostic(QStringLiteral("履歴フォルダ作成エラー"),
                         QStringLiteral("%1 を作成できません").arg(IMG_DIR));

    // The window's class and the desktop entry's name, whatever the executable is called.
    QApplication::setApplicationName(APPLICATION_ID);
    QApplication::setDesktopFileName(APPLICATION_ID);
    QApplication app(qt_argc, qt_argv);
    const std::unique_ptr<QTranslator> translations = install_qt_translations();
    facilities.frame_window = probe_frame_window(facilities);
    // A kill or the end of the session closes the window as the user would: the captures still
    // running finish and the settings are written. Made first so that it still holds while the
    // session waits for its captures at the end.
    TerminationSignals termination;
    RecordStore store(IMG_DIR);
    // Before recording can start, not only once the restore has run.
    store.raise_counter_past_disk();
    // Outlives the window: its destructor waits for the captures still running.
    RecordingSession session(configuration, store, facilities);
    MainWindow window(configuration, store, session, facilities);
    QObject::connect(&termination, &TerminationSignals::received, &window,
                     [&window] { window.close(); });
    session.create_overlay();
    if (!records.path.isEmpty())
        window.show_records_folder(records.path);
    window.show();
    QTimer::singleShot(200, &window, [&window, &facilities] {
        // The OCR engine takes most of a second to load: behind the window, not before it.
        facilities.tesseract->prepare();
        window.restore_history();
    });
    return app.exec();
}
