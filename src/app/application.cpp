#include "application.h"

#include "app/main_window.h"
#include "capture/recording_session.h"
#include "core/constants.h"
#include "core/diagnostics.h"
#include "platform/facilities.h"
#include "records/record_store.h"
#include "settings/configuration.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

int run_application(int argc, char **argv)
{
    const Facilities facilities = probe_facilities();

    Configuration configuration;
    load_settings_from_ini(configuration.current_config, configuration.show_frame_var);

    if (!QDir().mkpath(IMG_DIR))
        print_diagnostic(QStringLiteral("履歴フォルダ作成エラー"),
                         QStringLiteral("%1 を作成できません").arg(IMG_DIR));

    QApplication app(argc, argv);
    RecordStore store(IMG_DIR);
    // Outlives the window: its destructor waits for the captures still running.
    RecordingSession session(configuration, store, facilities);
    MainWindow window(configuration, store, session, facilities);
    session.create_overlay();
    window.show();
    QTimer::singleShot(200, &window, [&window] { window.restore_history(); });
    return app.exec();
}
