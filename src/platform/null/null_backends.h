#pragma once

#include "platform/cursor_position.h"
#include "platform/cursor_source.h"
#include "platform/desktop_setup.h"
#include "platform/file_opener.h"
#include "platform/input_hooks.h"
#include "platform/ocr_engine.h"
#include "platform/paint_program.h"
#include "platform/screen_grabber.h"
#include "platform/uia_client.h"
#include "platform/window_system.h"

// Backends of absent facilities: they answer that they are not available, find nothing and start
// nothing.

class NullCursorPosition : public CursorPosition
{
public:
    bool available() const override { return false; }
    std::optional<QPoint> query() override { return std::nullopt; }
};

class NullInputHooks : public InputHooks
{
public:
    bool available() const override { return false; }
    std::unique_ptr<InputHook> create_mouse_hook(ClickCallback, const PressGrab &) override;
    std::unique_ptr<InputHook> create_motion_hook(MotionCallback) override;
    std::unique_ptr<InputHook> create_keyboard_hook(KeyCallback, const PressGrab &) override;
};

class NullScreenGrabber : public ScreenGrabber
{
public:
    bool available() const override { return false; }
    QImage grab_all() override;
};

class NullWindowSystem : public WindowSystem
{
public:
    bool available() const override { return false; }
    std::optional<NativeWindow> window_from_point(int, int) override;
    std::optional<NativeWindow> root_window(NativeWindow) override;
    std::optional<QRect> window_rect(NativeWindow) override;
    std::optional<qint64> window_pid(NativeWindow) override;
    bool is_popup(NativeWindow) override { return false; }
};

class NullUiaClient : public UiaClient
{
public:
    bool available() const override { return false; }
    UiaElementPtr element_from_point(int, int) override { return nullptr; }
    UiaElementPtr element_in_application(qint64, int, int) override { return nullptr; }
    QString control_type_name(const UiaElement &) override { return {}; }
    UiaElementPtr parent(const UiaElement &) override { return nullptr; }
    QStringList text_list(const UiaElement &) override { return {}; }
    std::optional<QString> legacy_value(const UiaElement &) override { return std::nullopt; }
    std::optional<QString> window_text(const UiaElement &) override { return std::nullopt; }
};

class NullOcrEngine : public OcrEngine
{
public:
    bool available() const override { return false; }
    QString recognize(const QImage &) override { return {}; }
};

// An X11 session, or a desktop the program can do nothing for.
class NullDesktopSetup : public DesktopSetup
{
public:
    Need need() const override { return Need::Nothing; }
    QString install_extension() override;
};

class NullCursorSource : public CursorSource
{
public:
    std::optional<QImage> load_arrow() override { return std::nullopt; }
};

class NullPaintProgram : public PaintProgram
{
public:
    void edit(const QString &, const std::function<bool()> &) override;
};

class NullFileOpener : public FileOpener
{
public:
    void open(const QString &, Callback done) override;
};
