#include "shell_link.h"

#include "core/diagnostics.h"
#include "platform/atspi/glib_handles.h"
#include "platform/platform_error.h"

#include <QFile>
#include <condition_variable>
#include <deque>
#include <gio/gunixfdlist.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct VariantUnref
{
    void operator()(GVariant *variant) const
    {
        if (variant)
            g_variant_unref(variant);
    }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

const char *target_name(PressGrab::Target target)
{
    switch (target) {
    case PressGrab::Target::Box:
        return "rect";
    case PressGrab::Target::Window:
        return "window";
    case PressGrab::Target::Desktop:
        return "desktop";
    case PressGrab::Target::None:
        break;
    }
    return "none";
}

GVariant *rect_variant(const QRect &rect)
{
    return g_variant_new("(iiii)", rect.x(), rect.y(), rect.width(), rect.height());
}

} // namespace

struct ShellLink::Shared
{
    // Filled by GDBus's own thread (the filter), drained by the link's thread.
    std::mutex queue_mutex;
    std::condition_variable queue_changed;
    std::deque<GDBusMessage *> queue;
    bool stopping = false;

    // The extension's unique name: its reports come from there and nowhere else.
    std::mutex owner_mutex;
    QString owner;

    struct Watcher
    {
        int id;
        ShellReport::Kind kind;
        ReportHandler handler;
        PressGrab grab;
    };
    // Held while a handler runs, so that unwatch can wait for it.
    std::mutex watchers_mutex;
    std::vector<Watcher> watchers;
    int next_id = 1;
    // Keeps the Watch calls, and so what the extension watches, in the order of the changes.
    std::mutex watch_call_mutex;

    std::mutex frame_mutex;
    struct Frame
    {
        QRect rect;
        int ring;
        QColor colour;
    };
    std::optional<Frame> frame;

    std::thread thread;
    guint filter_id = 0;

    QString current_owner()
    {
        const std::lock_guard lock(owner_mutex);
        return owner;
    }

    ~Shared()
    {
        for (GDBusMessage *message : queue)
            g_object_unref(message);
    }
};

namespace {

// On GDBus's worker thread, for every message: the reports and the extension's coming and going
// are queued for the link's thread; nothing is taken from GDBus. A signal's subscriber would get
// its arguments without the descriptors that came with it, hence a filter.
GDBusMessage *queue_reports(GDBusConnection *, GDBusMessage *message, gboolean incoming,
                            gpointer data)
{
    auto &shared = **static_cast<std::shared_ptr<ShellLink::Shared> *>(data);
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_SIGNAL)
        return message;
    const char *interface = g_dbus_message_get_interface(message);
    const bool report = qstrcmp(interface, SHELL_RECORDER_INTERFACE) == 0;
    const bool owner_change =
        qstrcmp(g_dbus_message_get_sender(message), "org.freedesktop.DBus") == 0 &&
        qstrcmp(g_dbus_message_get_member(message), "NameOwnerChanged") == 0;
    if (report || owner_change) {
        const std::lock_guard lock(shared.queue_mutex);
        if (!shared.stopping) {
            shared.queue.push_back(G_DBUS_MESSAGE(g_object_ref(message)));
            shared.queue_changed.notify_one();
        }
    }
    return message;
}

void forget_shared(gpointer data)
{
    delete static_cast<std::shared_ptr<ShellLink::Shared> *>(data);
}

} // namespace

QString session_bus_address()
{
    const QString named = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!named.isEmpty())
        return named;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() &&
        access(QFile::encodeName(runtime + QStringLiteral("/bus")), F_OK) == 0)
        return QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus");
    return {};
}

std::shared_ptr<ShellLink> ShellLink::connect(QString *failure, const QString &address)
{
    const QString bus = address.isEmpty() ? session_bus_address() : address;
    if (bus.isEmpty()) {
        *failure = QStringLiteral("D-Bus セッションバスがありません");
        return nullptr;
    }
    GErrorHolder error;
    GDBusConnection *connection = g_dbus_connection_new_for_address_sync(
        bus.toUtf8().constData(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, error.out());
    if (!connection) {
        *failure = QStringLiteral("D-Bus セッションバスに接続できません: %1").arg(error.message());
        return nullptr;
    }
    std::shared_ptr<ShellLink> link(new ShellLink(connection));
    if (!link->register_with_shell(failure, &link->display, &link->authority))
        return nullptr;
    return link;
}

ShellLink::ShellLink(GDBusConnection *connection)
    : connection(connection), shared(std::make_shared<Shared>())
{
    shared->filter_id = g_dbus_connection_add_filter(
        connection, queue_reports, new std::shared_ptr<Shared>(shared), forget_shared);
    // The bus tells of the extension's coming and going only when asked.
    GErrorHolder error;
    VariantPtr reply(g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "AddMatch",
        g_variant_new("(s)", QStringLiteral("type='signal',sender='org.freedesktop.DBus',"
                                            "member='NameOwnerChanged',arg0='%1'")
                                 .arg(QLatin1String(SHELL_RECORDER_NAME))
                                 .toUtf8()
                                 .constData()),
        nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, error.out()));
    shared->thread = std::thread([this] { run(); });
}

ShellLink::~ShellLink()
{
    {
        const std::lock_guard lock(shared->queue_mutex);
        shared->stopping = true;
    }
    shared->queue_changed.notify_all();
    shared->thread.join();
    g_dbus_connection_remove_filter(connection, shared->filter_id);
    // Leaving the bus ends the session with the extension: it lets go of the input and the frame.
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
}

bool ShellLink::register_with_shell(QString *failure, QString *x_display, QString *x_authority)
{
    GErrorHolder error;
    VariantPtr owner(g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetNameOwner", g_variant_new("(s)", SHELL_RECORDER_NAME), G_VARIANT_TYPE("(s)"),
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, error.out()));
    if (!owner) {
        *failure = QStringLiteral("GNOME Shell の拡張機能 (%1) が動いていません")
                       .arg(QLatin1String(TOREBINA_EXTENSION_UUID));
        return false;
    }
    const gchar *unique = nullptr;
    g_variant_get(owner.get(), "(&s)", &unique);
    {
        const std::lock_guard lock(shared->owner_mutex);
        shared->owner = QString::fromUtf8(unique);
    }
    try {
        VariantPtr reply(call("Register", nullptr));
        guint32 version = 0;
        const gchar *shell_display = nullptr;
        const gchar *shell_authority = nullptr;
        g_variant_get(reply.get(), "(u&s&s)", &version, &shell_display, &shell_authority);
        if (version != SHELL_RECORDER_VERSION) {
            *failure =
                QStringLiteral("GNOME Shell の拡張機能の版 (%1) がこのプログラムと合いません")
                    .arg(version);
            return false;
        }
        if (x_display)
            *x_display = QString::fromUtf8(shell_display);
        if (x_authority)
            *x_authority = QString::fromUtf8(shell_authority);
    } catch (const PlatformError &e) {
        *failure = e.message().contains(QLatin1String(".Error.Busy"))
                       ? QStringLiteral("GNOME Shell の拡張機能は別のトレビナが使用中です")
                       : e.message();
        return false;
    }
    return true;
}

GVariant *ShellLink::call(const char *method, GVariant *parameters, GUnixFDList **reply_fds,
                          int timeout_ms)
{
    // Both ends follow the interface file: a call that does not match it is the program's
    // fault, and a reply that does not match it is refused by GDBus.
    const ShellInterface &interface = shell_interface();
    const QString name = QLatin1String(method);
    const QByteArray input = '(' + interface.method_inputs.value(name).toLatin1() + ')';
    const QByteArray output = '(' + interface.method_outputs.value(name).toLatin1() + ')';
    VariantPtr sunk(parameters ? g_variant_ref_sink(parameters) : nullptr);
    const char *given = sunk ? g_variant_get_type_string(sunk.get()) : "()";
    if (!interface.method_inputs.contains(name) || input != given)
        throw PlatformError(QStringLiteral("拡張機能の %1 の引数 %2 がインターフェースと合いません")
                                .arg(name, QLatin1String(given)));
    GErrorHolder error;
    GVariant *reply = g_dbus_connection_call_with_unix_fd_list_sync(
        connection, SHELL_RECORDER_NAME, SHELL_RECORDER_PATH, SHELL_RECORDER_INTERFACE, method,
        sunk.get(), G_VARIANT_TYPE(output.constData()), G_DBUS_CALL_FLAGS_NO_AUTO_START, timeout_ms,
        nullptr, reply_fds, nullptr, error.out());
    if (!reply)
        throw PlatformError(QStringLiteral("GNOME Shell の拡張機能の %1 に失敗しました: %2")
                                .arg(name, error.message()));
    return reply;
}

std::optional<int> ShellLink::watch(ShellReport::Kind kind, ReportHandler handler,
                                    const PressGrab &grab)
{
    int id = 0;
    {
        const std::lock_guard lock(shared->watchers_mutex);
        id = shared->next_id++;
        shared->watchers.push_back({id, kind, std::move(handler), grab});
    }
    try {
        send_watch();
    } catch (const PlatformError &e) {
        print_diagnostic(QStringLiteral("入力フック開始エラー"), e.message());
        unwatch(id);
        return std::nullopt;
    }
    return id;
}

void ShellLink::unwatch(int id)
{
    {
        const std::lock_guard lock(shared->watchers_mutex);
        std::erase_if(shared->watchers, [id](const Shared::Watcher &w) { return w.id == id; });
    }
    try {
        send_watch();
    } catch (const PlatformError &e) {
        // The extension may be gone already; without a client it watches nothing.
        print_diagnostic(QStringLiteral("入力フック停止エラー"), e.message());
    }
}

void ShellLink::send_watch()
{
    const std::lock_guard order(shared->watch_call_mutex);
    bool presses = false;
    bool keys = false;
    PressGrab grab;
    {
        const std::lock_guard lock(shared->watchers_mutex);
        for (const Shared::Watcher &w : shared->watchers) {
            presses = presses || w.kind == ShellReport::Kind::Press;
            keys = keys || w.kind == ShellReport::Kind::Key;
            grab = w.grab;
        }
    }
    VariantPtr reply(
        call("Watch", g_variant_new("(bbs@(iiii)@(iiii))", presses, keys, target_name(grab.target),
                                    rect_variant(grab.box), rect_variant(grab.strip))));
}

QPoint ShellLink::pointer()
{
    VariantPtr reply(call("GetPointer", nullptr));
    gint32 x = 0;
    gint32 y = 0;
    g_variant_get(reply.get(), "(ii)", &x, &y);
    return QPoint(x, y);
}

std::optional<ShellWindow> ShellLink::window_at(QPoint point)
{
    VariantPtr reply(call("WindowAt", g_variant_new("(ii)", point.x(), point.y())));
    return read_window(reply.get());
}

QImage ShellLink::grab(const QRect &area, QPoint *origin)
{
    GUnixFDList *raw_fds = nullptr;
    VariantPtr reply(call("Grab", g_variant_new("(@(iiii))", rect_variant(area)), &raw_fds, 10000));
    const GObjectPtr<GUnixFDList> fds(raw_fds);
    gint32 handle = 0;
    gint32 x = 0;
    gint32 y = 0;
    gint32 width = 0;
    gint32 height = 0;
    guint32 stride = 0;
    g_variant_get(reply.get(), "(h(iiii)u)", &handle, &x, &y, &width, &height, &stride);
    if (!fds || handle < 0 || handle >= g_unix_fd_list_get_length(fds.get()))
        throw PlatformError(QStringLiteral("画面の画像が届きませんでした"));
    const int fd = g_unix_fd_list_get(fds.get(), handle, nullptr);
    if (fd < 0)
        throw PlatformError(QStringLiteral("画面の画像を受け取れません"));
    QImage image;
    try {
        image = read_picture(fd, QSize(width, height), stride);
    } catch (...) {
        close(fd);
        throw;
    }
    close(fd);
    if (image.isNull())
        throw PlatformError(QStringLiteral("GNOME Shell が画面を取得できませんでした"));
    *origin = QPoint(x, y);
    return image;
}

void ShellLink::show_frame(const QRect &relative_to_pointer, int ring, const QColor &colour)
{
    VariantPtr reply(
        call("ShowFrame", g_variant_new("(@(iiii)is)", rect_variant(relative_to_pointer), ring,
                                        colour.name(QColor::HexRgb).toLatin1().constData())));
    const std::lock_guard lock(shared->frame_mutex);
    shared->frame = Shared::Frame{relative_to_pointer, ring, colour};
}

void ShellLink::hide_frame()
{
    {
        const std::lock_guard lock(shared->frame_mutex);
        shared->frame.reset();
    }
    VariantPtr reply(call("HideFrame", nullptr));
}

void ShellLink::run()
{
    for (;;) {
        GDBusMessage *message = nullptr;
        {
            std::unique_lock lock(shared->queue_mutex);
            shared->queue_changed.wait(
                lock, [this] { return shared->stopping || !shared->queue.empty(); });
            if (shared->stopping)
                return;
            message = shared->queue.front();
            shared->queue.pop_front();
        }
        const GObjectPtr<GDBusMessage> owned(message);
        if (qstrcmp(g_dbus_message_get_member(message), "NameOwnerChanged") == 0) {
            const gchar *name = nullptr;
            const gchar *old_owner = nullptr;
            const gchar *new_owner = nullptr;
            GVariant *body = g_dbus_message_get_body(message);
            if (body && g_variant_is_of_type(body, G_VARIANT_TYPE("(sss)"))) {
                g_variant_get(body, "(&s&s&s)", &name, &old_owner, &new_owner);
                if (qstrcmp(name, SHELL_RECORDER_NAME) == 0)
                    owner_changed(QString::fromUtf8(new_owner));
            }
        } else {
            deliver(message);
        }
    }
}

void ShellLink::deliver(GDBusMessage *message)
{
    QString error;
    const std::optional<ShellReport> report = read_report(message, shared->current_owner(), &error);
    if (!report) {
        print_diagnostic(QStringLiteral("GNOME Shell 拡張機能の通知を破棄"), error);
        return;
    }
    const std::lock_guard lock(shared->watchers_mutex);
    for (const Shared::Watcher &w : shared->watchers) {
        if (w.kind == report->kind)
            w.handler(*report);
    }
}

// The shell reloads an extension that is switched off and on again: the link registers anew and
// the extension learns again what it watched and showed.
void ShellLink::owner_changed(const QString &new_owner)
{
    {
        const std::lock_guard lock(shared->owner_mutex);
        shared->owner.clear();
    }
    if (new_owner.isEmpty()) {
        print_diagnostic(QStringLiteral("GNOME Shell 拡張機能"),
                         QStringLiteral("拡張機能が停止しました"));
        return;
    }
    QString failure;
    if (!register_with_shell(&failure, nullptr, nullptr)) {
        print_diagnostic(QStringLiteral("GNOME Shell 拡張機能"), failure);
        return;
    }
    try {
        send_watch();
        std::optional<Shared::Frame> frame;
        {
            const std::lock_guard lock(shared->frame_mutex);
            frame = shared->frame;
        }
        if (frame)
            show_frame(frame->rect, frame->ring, frame->colour);
    } catch (const PlatformError &e) {
        print_diagnostic(QStringLiteral("GNOME Shell 拡張機能"), e.message());
    }
}
