#include "atspi_uia_client.h"

#include "accessibility_place.h"
#include "glib_handles.h"
#include "platform/platform_error.h"

#include <QCoreApplication>
#include <QRect>
#include <QThread>
#include <atspi/atspi.h>
#include <mutex>
#include <vector>

namespace {

// Descent depth and children scanned per container; headers come first among a table's
// children in Qt and GTK, so a bounded scan still reaches them.
constexpr int MAX_DEPTH = 64;
constexpr int MAX_SCANNED_CHILDREN = 256;
// A text longer than this is a document, not a caption.
constexpr int MAX_TEXT_CHARACTERS = 1024;

std::recursive_mutex &atspi_mutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

// Owned by libatspi once handed over; lives as long as the process.
GMainContext *private_context()
{
    static GMainContext *context = [] {
        GMainContext *created = g_main_context_new();
        atspi_set_main_context(created);
        return created;
    }();
    return context;
}

// Handles the bus messages (cache updates, deferred replies) that arrived since the last call.
void drain_messages()
{
    GMainContext *context = private_context();
    while (g_main_context_iteration(context, FALSE)) {
    }
}

using AccessiblePtr = GObjectPtr<AtspiAccessible>;

class AtspiElement : public UiaElement
{
public:
    explicit AtspiElement(AccessiblePtr accessible) : accessible(std::move(accessible)) {}
    ~AtspiElement() override
    {
        const std::lock_guard lock(atspi_mutex());
        accessible.reset();
    }
    AtspiAccessible *get() const { return accessible.get(); }

private:
    AccessiblePtr accessible;
};

AtspiAccessible *accessible_of(const UiaElement &element)
{
    return static_cast<const AtspiElement &>(element).get();
}

UiaElementPtr wrap(AccessiblePtr accessible)
{
    if (!accessible)
        return nullptr;
    return std::make_shared<AtspiElement>(std::move(accessible));
}

[[noreturn]] void fail(const QString &what, const GErrorHolder &error)
{
    throw PlatformError(error.message().isEmpty() ? what
                                                  : what + QStringLiteral(": ") + error.message());
}

void refuse_gui_thread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        throw PlatformError(
            QStringLiteral("アクセシビリティ情報は GUI スレッドからは参照できません"));
}

std::optional<QRect> extents(AtspiAccessible *accessible, AtspiCoordType coords)
{
    const GObjectPtr<AtspiComponent> component(atspi_accessible_get_component_iface(accessible));
    if (!component)
        return std::nullopt;
    GErrorHolder error;
    const std::unique_ptr<AtspiRect, GFreeDeleter> rect(
        atspi_component_get_extents(component.get(), coords, error.out()));
    if (error || !rect || rect->width <= 0 || rect->height <= 0)
        return std::nullopt;
    return QRect(rect->x, rect->y, rect->width, rect->height);
}

bool is_showing(AtspiAccessible *accessible)
{
    const GObjectPtr<AtspiStateSet> states(atspi_accessible_get_state_set(accessible));
    return states && atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING);
}

std::vector<AccessiblePtr> children_of(AtspiAccessible *accessible, int limit)
{
    std::vector<AccessiblePtr> children;
    GErrorHolder error;
    const int count = atspi_accessible_get_child_count(accessible, error.out());
    if (error)
        return children;
    for (int i = 0; i < std::min(count, limit); ++i) {
        GErrorHolder child_error;
        AccessiblePtr child(atspi_accessible_get_child_at_index(accessible, i, child_error.out()));
        if (!child_error && child)
            children.push_back(std::move(child));
    }
    return children;
}

// The smallest child whose extents hold the point: the way to column headers, since
// get_accessible_at_point stops at the table in both Qt and GTK.
AccessiblePtr smallest_child_at(AtspiAccessible *container, QPoint point, AtspiCoordType coords)
{
    AccessiblePtr best;
    qint64 best_area = 0;
    for (AccessiblePtr &child : children_of(container, MAX_SCANNED_CHILDREN)) {
        const std::optional<QRect> rect = extents(child.get(), coords);
        if (!rect || !rect->contains(point))
            continue;
        const qint64 area = qint64(rect->width()) * rect->height();
        // Hidden pages of a stack keep their children's extents.
        if ((!best || area < best_area) && is_showing(child.get())) {
            best = std::move(child);
            best_area = area;
        }
    }
    return best;
}

// The showing top-level windows of the applications of one process that hold the point; the
// one that matches the desktop's frame and is smallest is taken, since a dialog lies over its
// main window. A window matches when the frame holds it (X11), or when it holds the frame: a
// native Wayland window's extents take in its client-side shadow, and every window of the
// process counts from its own corner, so only the size tells them apart.
AccessiblePtr window_at(qint64 pid, QPoint point, const std::optional<QRect> &frame,
                        AtspiCoordType coords)
{
    const AccessiblePtr desktop(atspi_get_desktop(0));
    if (!desktop)
        throw PlatformError(QStringLiteral("AT-SPI のデスクトップを取得できません"));
    GErrorHolder error;
    const int count = atspi_accessible_get_child_count(desktop.get(), error.out());
    if (error)
        fail(QStringLiteral("AT-SPI のアプリケーション一覧を取得できません"), error);

    AccessiblePtr best;
    bool best_inside = false;
    qint64 best_area = 0;
    for (int i = 0; i < count; ++i) {
        GErrorHolder app_error;
        AccessiblePtr app(atspi_accessible_get_child_at_index(desktop.get(), i, app_error.out()));
        if (app_error || !app)
            continue;
        const guint app_pid = atspi_accessible_get_process_id(app.get(), app_error.out());
        if (app_error || qint64(app_pid) != pid)
            continue;
        for (AccessiblePtr &window : children_of(app.get(), MAX_SCANNED_CHILDREN)) {
            const std::optional<QRect> rect = extents(window.get(), coords);
            if (!rect || !rect->contains(point) || !is_showing(window.get()))
                continue;
            const bool inside = frame && (frame->contains(*rect) || rect->contains(*frame));
            const qint64 area = qint64(rect->width()) * rect->height();
            if (!best || (inside && !best_inside) || (inside == best_inside && area < best_area)) {
                best = std::move(window);
                best_inside = inside;
                best_area = area;
            }
        }
    }
    return best;
}

AccessiblePtr deepest_at(AccessiblePtr current, QPoint point, AtspiCoordType coords)
{
    for (int depth = 0; depth < MAX_DEPTH; ++depth) {
        AccessiblePtr child;
        if (const GObjectPtr<AtspiComponent> component(
                atspi_accessible_get_component_iface(current.get()));
            component) {
            GErrorHolder error;
            child.reset(atspi_component_get_accessible_at_point(component.get(), point.x(),
                                                                point.y(), coords, error.out()));
            if (error)
                fail(QStringLiteral("座標の要素を取得できません"), error);
        }
        // GTK answers with a child that is not on screen at times (a hidden button of the page).
        if (child && child.get() != current.get() && !is_showing(child.get()))
            child.reset();
        if (!child || child.get() == current.get())
            child = smallest_child_at(current.get(), point, coords);
        if (!child || child.get() == current.get())
            break;
        current = std::move(child);
    }
    return current;
}

QString text_content(AtspiText *text)
{
    GErrorHolder error;
    const int count = atspi_text_get_character_count(text, error.out());
    if (error)
        fail(QStringLiteral("テキストの長さを取得できません"), error);
    const QString content =
        take_utf8(atspi_text_get_text(text, 0, std::min(count, MAX_TEXT_CHARACTERS), error.out()));
    if (error)
        fail(QStringLiteral("テキストを取得できません"), error);
    return content;
}

} // namespace

AtspiUiaClient::AtspiUiaClient(std::shared_ptr<WindowSystem> windows) : windows(std::move(windows))
{
    const std::lock_guard lock(atspi_mutex());
    private_context();
}

UiaElementPtr AtspiUiaClient::element_from_point(int x, int y)
{
    refuse_gui_thread();
    const std::optional<NativeWindow> top = windows->window_from_point(x, y);
    if (!top)
        return nullptr;
    const std::optional<qint64> pid = windows->window_pid(*top);
    if (!pid)
        return nullptr;
    const AccessibilityPlace place = accessibility_place(QPoint(x, y), windows->window_rect(*top),
                                                         windows->accessibility_origin(*top));
    const AtspiCoordType coords =
        place.window_coordinates ? ATSPI_COORD_TYPE_WINDOW : ATSPI_COORD_TYPE_SCREEN;

    const std::lock_guard lock(atspi_mutex());
    drain_messages();
    AccessiblePtr window = window_at(*pid, place.point, place.frame, coords);
    if (!window)
        return nullptr;
    return wrap(deepest_at(std::move(window), place.point, coords));
}

QString AtspiUiaClient::control_type_name(const UiaElement &element)
{
    refuse_gui_thread();
    const std::lock_guard lock(atspi_mutex());
    GErrorHolder error;
    const AtspiRole role = atspi_accessible_get_role(accessible_of(element), error.out());
    if (error)
        fail(QStringLiteral("役割を取得できません"), error);
    switch (role) {
    case ATSPI_ROLE_TABLE_COLUMN_HEADER:
    case ATSPI_ROLE_TABLE_ROW_HEADER:
        return QStringLiteral("HeaderItem");
    case ATSPI_ROLE_HEADER:
        return QStringLiteral("Header");
    default:
        return take_utf8(atspi_role_get_name(role));
    }
}

UiaElementPtr AtspiUiaClient::parent(const UiaElement &element)
{
    refuse_gui_thread();
    const std::lock_guard lock(atspi_mutex());
    GErrorHolder error;
    AccessiblePtr parent(atspi_accessible_get_parent(accessible_of(element), error.out()));
    if (error)
        fail(QStringLiteral("親要素を取得できません"), error);
    return wrap(std::move(parent));
}

QStringList AtspiUiaClient::text_list(const UiaElement &element)
{
    refuse_gui_thread();
    const std::lock_guard lock(atspi_mutex());
    AtspiAccessible *accessible = accessible_of(element);
    GErrorHolder error;
    const QString name = take_utf8(atspi_accessible_get_name(accessible, error.out()));
    if (error)
        fail(QStringLiteral("名前を取得できません"), error);
    QStringList texts{name};

    const AtspiRole role = atspi_accessible_get_role(accessible, error.out());
    if (error || role == ATSPI_ROLE_PASSWORD_TEXT)
        return texts;
    if (const GObjectPtr<AtspiText> text(atspi_accessible_get_text_iface(accessible)); text) {
        const QString content = text_content(text.get());
        if (content != name)
            texts.append(content);
    }
    return texts;
}

std::optional<QString> AtspiUiaClient::legacy_value(const UiaElement &element)
{
    refuse_gui_thread();
    const std::lock_guard lock(atspi_mutex());
    AtspiAccessible *accessible = accessible_of(element);
    if (const GObjectPtr<AtspiValue> value(atspi_accessible_get_value_iface(accessible)); value) {
        GErrorHolder text_error;
        // Toolkits that give a value text ("50%") say it better than the number.
        const QString text = take_utf8(atspi_value_get_text(value.get(), text_error.out()));
        if (!text_error && !text.trimmed().isEmpty())
            return text;
        GErrorHolder error;
        const double current = atspi_value_get_current_value(value.get(), error.out());
        if (error)
            fail(QStringLiteral("値を取得できません"), error);
        return QString::number(current, 'g', 15);
    }
    if (const GObjectPtr<AtspiEditableText> editable(
            atspi_accessible_get_editable_text_iface(accessible));
        editable) {
        GErrorHolder error;
        const AtspiRole role = atspi_accessible_get_role(accessible, error.out());
        if (error || role == ATSPI_ROLE_PASSWORD_TEXT)
            return std::nullopt;
        if (const GObjectPtr<AtspiText> text(atspi_accessible_get_text_iface(accessible)); text)
            return text_content(text.get());
    }
    return std::nullopt;
}

std::optional<QString> AtspiUiaClient::window_text(const UiaElement &element)
{
    refuse_gui_thread();
    const std::lock_guard lock(atspi_mutex());
    GErrorHolder error;
    const QString description =
        take_utf8(atspi_accessible_get_description(accessible_of(element), error.out()));
    if (error)
        fail(QStringLiteral("説明を取得できません"), error);
    return description;
}
