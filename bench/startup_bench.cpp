#include "bench_util.h"

#include "app/app_state.h"
#include "settings/config_store.h"
#include "app/main_window.h"
#include "platform/facilities.h"

#include <QTemporaryDir>

#include <cstdio>

namespace {

void run()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("setting.ini");
    ConfigMap config;
    save_settings_to_ini(config, ini);
    bool show_frame = true;
    const auto load = time_runs(200, [&] { load_settings_from_ini(config, show_frame, ini); });
    const auto save = time_runs(200, [&] { save_settings_to_ini(config, ini); });
    const Facilities facilities = Facilities::absent();
    const auto window = time_runs(20, [&] {
        AppState state;
        MainWindow w(state, facilities);
    });
    std::printf("settings load       median %.3f ms\n", median_ms(load));
    std::printf("settings save       median %.3f ms\n", median_ms(save));
    std::printf("main window build   median %.3f ms\n", median_ms(window));
}

const BenchmarkRegistration registration("startup", run);

} // namespace
