#pragma once

#include "platform/gnome/shell_messages.h"
#include "support/shell_report_maker.h"

#include <QFile>
#include <QImage>
#include <QPoint>
#include <QStringList>
#include <condition_variable>
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <mutex>
#include <optional>
#include <thread>

// The GNOME Shell extension's end of the bus, played by the test on the session bus it runs on:
// it owns the name, answers as the interface file says (GDBus refuses what does not match it),
// keeps a list of the calls, and sends reports with pictures to its client. Its connection is
// served on a thread of its own.
class FakeShellExtension
{
public:
    // busy: Register fails as when another program holds the extension.
    explicit FakeShellExtension(bool busy = false) : busy(busy)
    {
        QFile file(QStringLiteral(":/gnome-extension/org.torebina.ShellRecorder.xml"));
        file.open(QIODevice::ReadOnly);
        node = g_dbus_node_info_new_for_xml(file.readAll().constData(), nullptr);
        context = g_main_context_new();
        loop = g_main_loop_new(context, FALSE);
        connection = g_dbus_connection_new_for_address_sync(
            g_getenv("DBUS_SESSION_BUS_ADDRESS"),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        std::mutex started_mutex;
        std::condition_variable started;
        bool up = false;
        thread = std::thread([&] {
            g_main_context_push_thread_default(context);
            static const GDBusInterfaceVTable vtable = {
                &FakeShellExtension::method_call, nullptr, nullptr, {}};
            g_dbus_connection_register_object(connection, SHELL_RECORDER_PATH, node->interfaces[0],
                                              &vtable, this, nullptr, nullptr);
            {
                // Under the lock: once it is free the constructor may return and end both.
                const std::lock_guard lock(started_mutex);
                up = true;
                started.notify_all();
            }
            g_main_loop_run(loop);
            g_main_context_pop_thread_default(context);
        });
        std::unique_lock lock(started_mutex);
        started.wait(lock, [&] { return up; });
        lock.unlock();
        own_name();
    }

    ~FakeShellExtension()
    {
        g_main_loop_quit(loop);
        thread.join();
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
        g_main_loop_unref(loop);
        g_main_context_unref(context);
        g_dbus_node_info_unref(node);
    }

    QString unique_name() const
    {
        return QString::fromUtf8(g_dbus_connection_get_unique_name(connection));
    }

    // Owns the name, as the extension does when the shell enables it.
    void own_name() { bus_call("RequestName", g_variant_new("(su)", SHELL_RECORDER_NAME, 4u)); }
    // Lets it go, as when the extension is switched off.
    void release_name() { bus_call("ReleaseName", g_variant_new("(s)", SHELL_RECORDER_NAME)); }

    QStringList calls() const
    {
        const std::lock_guard lock(mutex);
        return received;
    }
    QString client() const
    {
        const std::lock_guard lock(mutex);
        return registered;
    }

    // A report, as the extension sends it to its client.
    void send(ReportMaker &maker) const
    {
        maker.sender = unique_name();
        send_to(connection, maker, client());
    }

    // The same from any connection: how a stranger would try it.
    static void send_to(GDBusConnection *from, ReportMaker &maker, const QString &destination)
    {
        GDBusMessage *message = maker.message();
        g_dbus_message_set_destination(message, destination.toUtf8().constData());
        g_dbus_connection_send_message(from, message, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                       nullptr);
        g_dbus_connection_flush_sync(from, nullptr, nullptr);
    }

    QPoint pointer{640, 480};
    std::optional<ShellWindow> window;
    QImage screen = gradient(1920, 1080);

private:
    void bus_call(const char *method, GVariant *parameters)
    {
        GVariant *reply = g_dbus_connection_call_sync(
            connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (reply)
            g_variant_unref(reply);
    }

    static void method_call(GDBusConnection *, const gchar *sender, const gchar *, const gchar *,
                            const gchar *method, GVariant *parameters,
                            GDBusMethodInvocation *invocation, gpointer data)
    {
        auto &self = *static_cast<FakeShellExtension *>(data);
        gchar *printed = g_variant_print(parameters, FALSE);
        {
            const std::lock_guard lock(self.mutex);
            self.received.append(QString::fromUtf8(method) + u' ' + QString::fromUtf8(printed));
        }
        g_free(printed);
        const QString name = QString::fromUtf8(method);
        if (name == u"Register") {
            if (self.busy) {
                g_dbus_method_invocation_return_dbus_error(
                    invocation, "org.torebina.ShellRecorder.Error.Busy", "busy");
                return;
            }
            {
                const std::lock_guard lock(self.mutex);
                self.registered = QString::fromUtf8(sender);
            }
            g_dbus_method_invocation_return_value(invocation,
                                                  g_variant_new("(uss)", 1u, ":7", "/run/auth"));
        } else if (name == u"GetPointer") {
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(ii)", self.pointer.x(), self.pointer.y()));
        } else if (name == u"WindowAt") {
            const ShellWindow w = self.window.value_or(ShellWindow());
            g_dbus_method_invocation_return_value(
                invocation,
                g_variant_new("(bt(iiii)(iiii)ubb)", self.window.has_value(), w.id,
                              w.frame.x(), w.frame.y(), w.frame.width(), w.frame.height(),
                              w.buffer.x(), w.buffer.y(), w.buffer.width(), w.buffer.height(),
                              guint32(w.pid), w.wayland, w.popup));
        } else if (name == u"Grab") {
            gint32 x, y, width, height;
            g_variant_get(parameters, "((iiii))", &x, &y, &width, &height);
            const QRect area = QRect(x, y, width, height).intersected(self.screen.rect());
            const int fd = picture_file(self.screen.copy(area), quint32(area.width()) * 4);
            GUnixFDList *fds = g_unix_fd_list_new_from_array(&fd, 1);
            g_dbus_method_invocation_return_value_with_unix_fd_list(
                invocation,
                g_variant_new("(h(iiii)u)", 0, area.x(), area.y(), area.width(), area.height(),
                              guint32(area.width()) * 4),
                fds);
            g_object_unref(fds);
        } else {
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }

    const bool busy;
    GDBusNodeInfo *node = nullptr;
    GMainContext *context = nullptr;
    GMainLoop *loop = nullptr;
    GDBusConnection *connection = nullptr;
    std::thread thread;
    mutable std::mutex mutex;
    QStringList received;
    QString registered;
};
