#pragma once

#include <QString>
#include <glib-object.h>
#include <glib.h>
#include <memory>

// Owners for the GLib, GObject and libatspi values that the AT-SPI backend handles.

struct GObjectUnref
{
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter
{
    void operator()(gpointer data) const { g_free(data); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

struct GErrorDeleter
{
    void operator()(GError *error) const
    {
        if (error)
            g_error_free(error);
    }
};

// Collects a GError and turns it into text.
class GErrorHolder
{
public:
    GError **out() { return &raw; }
    explicit operator bool() const { return raw != nullptr; }
    QString message() const
    {
        return raw && raw->message ? QString::fromUtf8(raw->message) : QString();
    }
    ~GErrorHolder() { GErrorDeleter()(raw); }
    GErrorHolder() = default;
    GErrorHolder(const GErrorHolder &) = delete;
    GErrorHolder &operator=(const GErrorHolder &) = delete;

private:
    GError *raw = nullptr;
};

inline QString take_utf8(gchar *text)
{
    const GCharPtr owned(text);
    return owned ? QString::fromUtf8(owned.get()) : QString();
}
