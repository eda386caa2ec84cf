#pragma once

#include "platform/gnome/shell_messages.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <unistd.h>

// Messages as the GNOME Shell extension sends them, and as others could.

// The extension's unique name on the bus in these messages.
inline constexpr char OWNER[] = ":1.42";

// Every pixel different, so that a misplaced row or channel shows.
inline QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 2 % 256, y * 5 % 256, (x + y) % 256));
    return image;
}

// A file as the extension writes a picture: rows of stride bytes of straight RGBA, cut to total
// bytes (-1: the last row ends after its pixels). The caller closes it.
inline int picture_file(const QImage &image, quint32 stride, qint64 total = -1)
{
    const int fd = memfd_create("picture", MFD_CLOEXEC);
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const qsizetype rows = qMax(0, rgba.height());
    const qsizetype row = qsizetype(rgba.width()) * 4;
    QByteArray bytes(
        rows > 0 ? qMax(qsizetype(stride) * rows, qsizetype(stride) * (rows - 1) + row) : 0, '\0');
    for (int y = 0; y < rgba.height(); ++y)
        memcpy(bytes.data() + qsizetype(stride) * y, rgba.constScanLine(y), size_t(row));
    if (total < 0)
        total = rgba.height() > 0 ? qint64(stride) * (rgba.height() - 1) + rgba.width() * 4 : 0;
    bytes.truncate(total);
    [[maybe_unused]] const ssize_t written = write(fd, bytes.constData(), size_t(bytes.size()));
    return fd;
}

class ReportMaker
{
public:
    enum Kind
    {
        Press,
        Key
    };
    explicit ReportMaker(Kind kind = Press)
        : kind(kind), member(kind == Press ? "Pressed" : "KeyPressed")
    {
    }
    ~ReportMaker()
    {
        if (made)
            g_object_unref(made);
        if (body)
            g_variant_unref(g_variant_ref_sink(body));
        if (fd >= 0)
            close(fd);
    }
    ReportMaker(const ReportMaker &) = delete;
    ReportMaker &operator=(const ReportMaker &) = delete;

    QString sender = QLatin1String(OWNER);
    QString path = QLatin1String(SHELL_RECORDER_PATH);
    QString interface = QLatin1String(SHELL_RECORDER_INTERFACE);
    Kind kind;
    QString member;
    QRect screen{0, 0, 1920, 1080};
    GVariant *body = nullptr; // replaces the report's own arguments
    bool without_fds = false;
    int handle = 0;
    bool as_method_call = false;

    // claimed: the size the message states, when it is not the area's.
    void picture(const QImage &image, QRect at, quint32 row_stride = 0, qint64 total = -1,
                 QSize claimed = {})
    {
        stride = row_stride ? row_stride : quint32(image.width()) * 4;
        if (fd >= 0)
            close(fd);
        fd = picture_file(image, stride, total);
        area = claimed.isEmpty() ? at : QRect(at.topLeft(), claimed);
    }

    GDBusMessage *message()
    {
        const QByteArray p = path.toUtf8(), i = interface.toUtf8(), m = member.toUtf8();
        made = as_method_call ? g_dbus_message_new_method_call(OWNER, p, i, m)
                              : g_dbus_message_new_signal(p, i, m);
        g_dbus_message_set_sender(made, sender.toUtf8().constData());
        GVariant *arguments = body;
        body = nullptr;
        if (!arguments) {
            GVariant *screen_rect =
                g_variant_new("(iiii)", screen.x(), screen.y(), screen.width(), screen.height());
            GVariant *area_rect =
                g_variant_new("(iiii)", area.x(), area.y(), area.width(), area.height());
            arguments = kind == Press
                            ? g_variant_new("(iiuu@(iiii)h@(iiii)u)", 500, 400, 3u, 4242u,
                                            screen_rect, handle, area_rect, stride)
                            : g_variant_new("(siiu@(iiii)h@(iiii)u)", "F8", 500, 400, 4242u,
                                            screen_rect, handle, area_rect, stride);
        }
        g_dbus_message_set_body(made, arguments);
        if (!without_fds) {
            GUnixFDList *fds = g_unix_fd_list_new();
            if (fd < 0)
                fd = memfd_create("empty", MFD_CLOEXEC);
            g_unix_fd_list_append(fds, fd, nullptr);
            g_dbus_message_set_unix_fd_list(made, fds);
            g_object_unref(fds);
        }
        return made;
    }

private:
    GDBusMessage *made = nullptr;
    int fd = -1;
    QRect area;
    quint32 stride = 0;
};
