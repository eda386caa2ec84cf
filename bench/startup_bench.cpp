#include "app/main_window.h"
#include "bench_util.h"
#include "capture/recording_session.h"
#include "platform/facilities.h"
#include "records/record_store.h"
#include "settings/configuration.h"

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
        Configuration configuration;
        RecordStore store;
        RecordingSession session(configuration, store, facilities);
        MainWindow w(configuration, store, session, facilities);
    });
    std::printf("settings load       median %.3f ms\n", median_ms(load));
    std::printf("settings save       median %.3f ms\n", median_ms(save));
    std::printf("main window build   median %.3f ms\n", median_ms(window));
}

const BenchmarkRegistration registration("startup", run);

} // namespace
