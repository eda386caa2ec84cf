#include "application.h"

#include "app/app_state.h"
#include "core/constants.h"
#include "core/diagnostics.h"
#include "app/main_window.h"
#include "capture/overlay_window.h"
#include "platform/facilities.h"
#include "records/history_restore.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

int run_application(int argc, char **argv)
{
    const Facilities facilities = probe_facilities();

    AppState &state = app_state();
    load_settings_from_ini(state.current_config, state.show_frame_var);

    if (!QDir().mkpath(IMG_DIR))
        print_diagnostic(QStringLiteral("履歴フォルダ作成エラー"),
                         QStringLiteral("%1 を作成できません").arg(IMG_DIR));

    QApplication app(argc, argv);
    MainWindow window(state, facilities);
    state.main_window = &window;
    OverlayWindow overlay(state, facilities);
    state.overlay_window = &overlay;
    window.show();
    QTimer::singleShot(200, &window, [&] { load_history_on_startup(window, state, facilities); });

    const int status = app.exec();
    state.main_window = nullptr;
    return status;
}
