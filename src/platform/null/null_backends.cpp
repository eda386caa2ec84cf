#include "null_backends.h"

#include "platform/platform_error.h"

#include <QTimer>

namespace {

class NullInputHook : public InputHook
{
public:
    bool start() override { return false; }
    bool can_start() const override { return false; }
    void stop() override {}
};

} // namespace

std::unique_ptr<InputHook> NullInputHooks::create_mouse_hook(ClickCallback, const PressGrab &)
{
    return std::make_unique<NullInputHook>();
}

std::unique_ptr<InputHook> NullInputHooks::create_motion_hook(MotionCallback)
{
    return std::make_unique<NullInputHook>();
}

std::unique_ptr<InputHook> NullInputHooks::create_keyboard_hook(KeyCallback, const PressGrab &)
{
    return std::make_unique<NullInputHook>();
}

QImage NullScreenGrabber::grab_all()
{
    throw PlatformError(QStringLiteral("画面キャプチャ機能がありません"));
}

std::optional<NativeWindow> NullWindowSystem::window_from_point(int, int)
{
    throw PlatformError(QStringLiteral("ウィンドウ管理機能がありません"));
}

std::optional<NativeWindow> NullWindowSystem::root_window(NativeWindow)
{
    throw PlatformError(QStringLiteral("ウィンドウ管理機能がありません"));
}

std::optional<QRect> NullWindowSystem::window_rect(NativeWindow)
{
    throw PlatformError(QStringLiteral("ウィンドウ管理機能がありません"));
}

std::optional<qint64> NullWindowSystem::window_pid(NativeWindow)
{
    throw PlatformError(QStringLiteral("ウィンドウ管理機能がありません"));
}

void NullPaintProgram::edit(const QString &, const std::function<bool()> &)
{
    throw PlatformError(QStringLiteral("ペイントプログラムがありません"));
}

void NullFileOpener::open(const QString &, Callback done)
{
    QTimer::singleShot(0, [done = std::move(done)] {
        done(OpenOutcome::NoOpener, QStringLiteral("ファイルを開く機能がありません"));
    });
}

QString NullDesktopSetup::install_extension()
{
    throw PlatformError(QStringLiteral("このデスクトップに入れる拡張機能はありません"));
}
