#include "atspi_uia_client.h"

#include "accessibility_place.h"
#include "atspi_backend.h"
#include "glib_handles.h"
#include "platform/platform_error.h"

#include <QCoreApplication>
#include <QRect>
#include <QThread>
#include <atspi/atspi.h>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Descent depth and children scanned per container; headers come first among a table's
// children in Qt and GTK, so a bounded scan still reaches them.
constexpr int MAX_DEPTH = 64;
constexpr int MAX_SCANNED_CHILDREN = 256;
// A text longer than this, or of more than one line, is a document: only its line under the
// click is a caption.
constexpr int MAX_WHOLE_TEXT_CHARACTERS = 200;
// Chromium built its tree 0.1 to 1 s after the announcement on a loaded machine.
constexpr qint64 TREE_WAIT_MS = 1500;
constexpr int TREE_POLL_MS = 50;
// Popup menus that hang below a menu item are not among their application's windows: they are
// looked for below the windows, this many elements at most.
constexpr int MAX_POPUP_SEARCH = 600;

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

// libatspi opens a direct connection to each application it meets (its reply to the
// application's bus address arrives while a lookup waits on the bus) and hangs it on the default
// GLib context, which Qt's GUI thread runs, whatever context was set before. The GUI thread then
// read replies meant for a lookup, which waited out its timeout ("timeout from dbind": with
// Chromium started after recording, 7 of 16 clicks), and ran libatspi's handlers beside it.
// (atspi_set_main_context moves them only the first time.) This moves the connections of every
// application known so far to the private context; lookups do it after each step that may have
// met a new application. It costs no request.
void keep_connections_private()
{
    GMainContext *context = private_context();
    const GObjectPtr<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop || !desktop->children)
        return;
    for (guint i = 0; i < desktop->children->len; ++i) {
        const auto *root = static_cast<AtspiAccessible *>(g_ptr_array_index(desktop->children, i));
        AtspiApplication *application = root ? root->parent.app : nullptr;
        if (application && application->bus)
            atspi_dbus_connection_setup_with_g_main(application->bus, context);
    }
}

// Handles the bus messages (cache updates, deferred replies) that arrived since the last call.
void drain_messages()
{
    GMainContext *context = private_context();
    while (g_main_context_iteration(context, FALSE)) {
    }
    keep_connections_private();
}

using AccessiblePtr = GObjectPtr<AtspiAccessible>;

// An element with the point it was found at, which picks the line of a text, and the
// coordinates that point is in (the screen's, or its window's for a native Wayland client).
class AtspiElement : public UiaElement
{
public:
    AtspiElement(AccessiblePtr accessible, QPoint point, AtspiCoordType coords)
        : accessible(std::move(accessible)), found_at(point), coords(coords)
    {
    }
    ~AtspiElement() override
    {
        const std::lock_guard lock(atspi_mutex());
        accessible.reset();
    }
    AtspiAccessible *get() const { return accessible.get(); }
    QPoint point() const { return found_at; }
    AtspiCoordType coord_type() const { return coords; }

private:
    AccessiblePtr accessible;
    QPoint found_at;
    AtspiCoordType coords;
};

const AtspiElement &atspi_element(const UiaElement &element)
{
    return static_cast<const AtspiElement &>(element);
}

AtspiAccessible *accessible_of(const UiaElement &element)
{
    return atspi_element(element).get();
}

UiaElementPtr wrap(AccessiblePtr accessible, QPoint point, AtspiCoordType coords)
{
    if (!accessible)
        return nullptr;
    return std::make_shared<AtspiElement>(std::move(accessible), point, coords);
}

qint64 monotonic_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

AtspiRole role_of(AtspiAccessible *accessible)
{
    GErrorHolder error;
    const AtspiRole role = atspi_accessible_get_role(accessible, error.out());
    return error ? ATSPI_ROLE_INVALID : role;
}

int child_count(AtspiAccessible *accessible)
{
    GErrorHolder error;
    const int count = atspi_accessible_get_child_count(accessible, error.out());
    return error ? 0 : count;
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

// How far a root pane's reported place lies from where it is drawn. LibreOffice 7.4 in its GTK
// window reports its own widgets (the root pane and everything below it) from the top of the
// window, above the GTK menu bar, until the first click into them: every control is reported,
// and answers a point, a menu bar's height (25 px) higher than it is drawn, and the first click
// on Bold found the ruler beneath it. The root pane fills the GTK panel that holds it, so one of
// its holder's size at another place is that stale origin.
QPoint stale_offset(AtspiAccessible *holder, AtspiAccessible *child, AtspiCoordType coords)
{
    if (role_of(child) != ATSPI_ROLE_ROOT_PANE)
        return {};
    const std::optional<QRect> outer = extents(holder, coords);
    const std::optional<QRect> inner = extents(child, coords);
    if (!outer || !inner || outer->size() != inner->size())
        return {};
    return inner->topLeft() - outer->topLeft();
}

// The smallest child whose extents hold the point: the way to column headers, since
// get_accessible_at_point stops at the table in both Qt and GTK.
AccessiblePtr smallest_child_at(AtspiAccessible *container, QPoint point, AtspiCoordType coords)
{
    AccessiblePtr best;
    qint64 best_area = 0;
    for (AccessiblePtr &child : children_of(container, MAX_SCANNED_CHILDREN)) {
        std::optional<QRect> rect = extents(child.get(), coords);
        if (rect && !rect->contains(point))
            rect->translate(-stale_offset(container, child.get(), coords));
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

// The applications on the bus, with their process ids.
std::vector<std::pair<AccessiblePtr, qint64>> applications()
{
    const AccessiblePtr desktop(atspi_get_desktop(0));
    if (!desktop)
        throw PlatformError(QStringLiteral("AT-SPI のデスクトップを取得できません"));
    GErrorHolder error;
    const int count = atspi_accessible_get_child_count(desktop.get(), error.out());
    if (error)
        fail(QStringLiteral("AT-SPI のアプリケーション一覧を取得できません"), error);
    std::vector<std::pair<AccessiblePtr, qint64>> found;
    for (int i = 0; i < count; ++i) {
        GErrorHolder app_error;
        AccessiblePtr app(atspi_accessible_get_child_at_index(desktop.get(), i, app_error.out()));
        if (app_error || !app)
            continue;
        const guint app_pid = atspi_accessible_get_process_id(app.get(), app_error.out());
        if (!app_error)
            found.emplace_back(std::move(app), qint64(app_pid));
    }
    return found;
}

// The parts of an open menu that a click names: the menu, or one of its items.
bool is_menu_part(AtspiRole role)
{
    switch (role) {
    case ATSPI_ROLE_MENU:
    case ATSPI_ROLE_POPUP_MENU:
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
        return true;
    default:
        return false;
    }
}

// Containers that a menu bar sits in, and the menu bar's own way down to its open menus.
bool may_hold_a_menu(AtspiRole role)
{
    switch (role) {
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
    case ATSPI_ROLE_DIALOG:
    case ATSPI_ROLE_FILLER:
    case ATSPI_ROLE_PANEL:
    case ATSPI_ROLE_ROOT_PANE:
    case ATSPI_ROLE_LAYERED_PANE:
    case ATSPI_ROLE_TOOL_BAR:
    // LibreOffice's menu bar lies in a scroll pane's viewport.
    case ATSPI_ROLE_SCROLL_PANE:
    case ATSPI_ROLE_VIEWPORT:
    case ATSPI_ROLE_MENU_BAR:
        return true;
    default:
        return is_menu_part(role);
    }
}

// Keeps the smallest showing menu part whose extents hold the point.
struct SmallestMenuPart
{
    explicit SmallestMenuPart(AtspiCoordType coords) : coords(coords) {}
    void consider(AtspiAccessible *part, QPoint point)
    {
        const std::optional<QRect> rect = extents(part, coords);
        if (!rect || !rect->contains(point))
            return;
        const qint64 area = qint64(rect->width()) * rect->height();
        if (!best || area < area_of_best) {
            best.reset(static_cast<AtspiAccessible *>(g_object_ref(part)));
            area_of_best = area;
        }
    }
    const AtspiCoordType coords;
    AccessiblePtr best;
    qint64 area_of_best = 0;
};

// The elements below a window with all of these states and one of these roles, in one request,
// where the application offers the collection interface (GTK's bridge does, and so LibreOffice's
// GTK window); nothing without it.
std::optional<std::vector<AccessiblePtr>> matching(AtspiAccessible *window,
                                                   std::initializer_list<AtspiStateType> states,
                                                   std::initializer_list<AtspiRole> roles)
{
    const GObjectPtr<AtspiCollection> collection(atspi_accessible_get_collection_iface(window));
    if (!collection)
        return std::nullopt;
    const GObjectPtr<AtspiStateSet> state_set(atspi_state_set_new(nullptr));
    for (AtspiStateType state : states)
        atspi_state_set_add(state_set.get(), state);
    const std::unique_ptr<GArray, void (*)(GArray *)> role_array(
        g_array_new(FALSE, FALSE, sizeof(AtspiRole)), [](GArray *array) { g_array_unref(array); });
    for (AtspiRole role : roles)
        g_array_append_val(role_array.get(), role);
    // An empty table rather than none: libatspi hands the attributes to GLib unchecked.
    const std::unique_ptr<GHashTable, void (*)(GHashTable *)> attributes(
        g_hash_table_new(g_str_hash, g_str_equal), g_hash_table_unref);
    const GObjectPtr<AtspiMatchRule> rule(atspi_match_rule_new(
        state_set.get(), ATSPI_Collection_MATCH_ALL, attributes.get(), ATSPI_Collection_MATCH_ALL,
        role_array.get(), ATSPI_Collection_MATCH_ANY, nullptr, ATSPI_Collection_MATCH_ALL, FALSE));
    GErrorHolder error;
    GArray *matches = atspi_collection_get_matches(
        collection.get(), rule.get(), ATSPI_Collection_SORT_ORDER_CANONICAL, 0, TRUE, error.out());
    if (error || !matches) {
        if (matches)
            g_array_free(matches, TRUE);
        return std::nullopt;
    }
    std::vector<AccessiblePtr> found;
    for (guint i = 0; i < matches->len; ++i) {
        if (AtspiAccessible *match = g_array_index(matches, AtspiAccessible *, i))
            found.emplace_back(match);
    }
    g_array_free(matches, TRUE);
    return found;
}

// The open menus below a window asked for the item at the point: a few requests. Failing that,
// every showing menu part's extents (about 50 requests in LibreOffice's window): a menu item
// that opens a dialog on the release had LibreOffice busy building it before a slower lookup
// was done. Walking the tree an element at a time took about a second there. False without the
// collection interface.
bool collect_menu_parts(AtspiAccessible *window, QPoint point, SmallestMenuPart &found)
{
    const std::optional<std::vector<AccessiblePtr>> open =
        matching(window, {ATSPI_STATE_SHOWING, ATSPI_STATE_SELECTED},
                 {ATSPI_ROLE_MENU, ATSPI_ROLE_POPUP_MENU});
    if (!open)
        return false;
    for (const AccessiblePtr &menu : *open) {
        found.consider(menu.get(), point);
        const GObjectPtr<AtspiComponent> component(
            atspi_accessible_get_component_iface(menu.get()));
        if (!component)
            continue;
        GErrorHolder error;
        const AccessiblePtr item(atspi_component_get_accessible_at_point(
            component.get(), point.x(), point.y(), found.coords, error.out()));
        if (!error && item && item.get() != menu.get())
            found.consider(item.get(), point);
    }
    if (found.best)
        return true;
    const std::optional<std::vector<AccessiblePtr>> parts =
        matching(window, {ATSPI_STATE_SHOWING},
                 {ATSPI_ROLE_MENU, ATSPI_ROLE_POPUP_MENU, ATSPI_ROLE_MENU_ITEM,
                  ATSPI_ROLE_CHECK_MENU_ITEM, ATSPI_ROLE_RADIO_MENU_ITEM});
    if (!parts)
        return false;
    for (const AccessiblePtr &part : *parts)
        found.consider(part.get(), point);
    return true;
}

// The same walking the tree breadth first, through the containers that may hold a menu.
void walk_to_menu_parts(AtspiAccessible *window, QPoint point, SmallestMenuPart &found)
{
    std::vector<AccessiblePtr> queue;
    queue.emplace_back(static_cast<AtspiAccessible *>(g_object_ref(window)));
    for (size_t next = 0; next < queue.size() && next < size_t(MAX_POPUP_SEARCH); ++next) {
        AtspiAccessible *node = queue[next].get();
        for (AccessiblePtr &child : children_of(node, MAX_SCANNED_CHILDREN)) {
            const AtspiRole role = role_of(child.get());
            if (!may_hold_a_menu(role) || !is_showing(child.get()))
                continue;
            if (is_menu_part(role))
                found.consider(child.get(), point);
            queue.push_back(std::move(child));
        }
    }
}

// The smallest showing menu or menu item that holds the point, below the windows: GTK hangs the
// menus of a menu bar below their menu items rather than among its windows, so a popup window
// of its own on the screen is not a window of the application on the bus; and LibreOffice's
// menu of a menu bar has the extents of its title, its items those of the popup.
AccessiblePtr open_menu_at(const std::vector<AccessiblePtr> &windows, QPoint point,
                           AtspiCoordType coords)
{
    SmallestMenuPart found(coords);
    for (const AccessiblePtr &window : windows) {
        if (!collect_menu_parts(window.get(), point, found))
            walk_to_menu_parts(window.get(), point, found);
    }
    return std::move(found.best);
}

// The showing top-level windows of the applications of one process that hold the point; the
// one that matches the desktop's frame and is smallest is taken, since a dialog lies over its
// main window. A window matches when the frame holds it (X11), or when it holds the frame: a
// native Wayland window's extents take in its client-side shadow, and every window of the
// process counts from its own corner, so only the size tells them apart. A popup frame that
// holds none of them is an open menu below one of them, or nothing known: the window beneath
// the popup is not what was clicked.
AccessiblePtr window_at(const std::vector<AccessiblePtr> &windows, QPoint point,
                        const std::optional<QRect> &frame, bool popup, AtspiCoordType coords)
{
    AccessiblePtr best;
    bool best_inside = false;
    qint64 best_area = 0;
    for (const AccessiblePtr &window : windows) {
        const std::optional<QRect> rect = extents(window.get(), coords);
        if (!rect || !rect->contains(point) || !is_showing(window.get()))
            continue;
        const bool inside = frame && (frame->contains(*rect) || rect->contains(*frame));
        const qint64 area = qint64(rect->width()) * rect->height();
        if (!best || (inside && !best_inside) || (inside == best_inside && area < best_area)) {
            best.reset(static_cast<AtspiAccessible *>(g_object_ref(window.get())));
            best_inside = inside;
            best_area = area;
        }
    }
    if (popup && !best_inside)
        return open_menu_at(windows, point, coords);
    return best;
}

// A window or a document with nothing in it yet: what an application shows of its tree while
// it is building it.
bool is_unbuilt(AtspiAccessible *accessible)
{
    switch (role_of(accessible)) {
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
    case ATSPI_ROLE_DIALOG:
    case ATSPI_ROLE_DOCUMENT_WEB:
    case ATSPI_ROLE_DOCUMENT_FRAME:
        return child_count(accessible) == 0;
    default:
        return false;
    }
}

// The deepest element at the point; the point moves with it into a subtree reported elsewhere
// than it is drawn (stale_offset), in that subtree's terms.
AccessiblePtr deepest_at(AccessiblePtr current, QPoint &point, AtspiCoordType coords)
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
        point += stale_offset(current.get(), child.get(), coords);
        current = std::move(child);
        keep_connections_private();
    }
    return current;
}

// The line of a text under a point: a text view holds a whole document, of which the clicked
// line is what was clicked. A text of one short line is taken whole, wherever the point lies
// (a field clicked beside its text); of a longer one, nothing but that line.
QString text_at(AtspiText *text, QPoint point, AtspiCoordType coords)
{
    GErrorHolder error;
    const int count = atspi_text_get_character_count(text, error.out());
    if (error)
        fail(QStringLiteral("テキストの長さを取得できません"), error);
    if (count <= 0)
        return {};
    GErrorHolder offset_error;
    const int offset =
        atspi_text_get_offset_at_point(text, point.x(), point.y(), coords, offset_error.out());
    if (!offset_error && offset >= 0 && offset < count) {
        GErrorHolder line_error;
        const std::unique_ptr<AtspiTextRange, void (*)(AtspiTextRange *)> line(
            atspi_text_get_string_at_offset(text, offset, ATSPI_TEXT_GRANULARITY_LINE,
                                            line_error.out()),
            [](AtspiTextRange *range) {
                if (range) {
                    g_free(range->content);
                    g_free(range);
                }
            });
        if (!line_error && line && line->content)
            return QString::fromUtf8(line->content);
        // Qt 6.4 answers only the older request.
        GErrorHolder old_error;
        const std::unique_ptr<AtspiTextRange, void (*)(AtspiTextRange *)> old_line(
            atspi_text_get_text_at_offset(text, offset, ATSPI_TEXT_BOUNDARY_LINE_START,
                                          old_error.out()),
            [](AtspiTextRange *range) {
                if (range) {
                    g_free(range->content);
                    g_free(range);
                }
            });
        if (!old_error && old_line && old_line->content)
            return QString::fromUtf8(old_line->content);
    }
    if (count > MAX_WHOLE_TEXT_CHARACTERS)
        return {};
    const QString content = take_utf8(atspi_text_get_text(text, 0, count, error.out()));
    if (error)
        fail(QStringLiteral("テキストを取得できません"), error);
    if (content.contains(u'\n') || content.contains(u'\r') || content.contains(QChar(0x2028)))
        return {};
    return content;
}

} // namespace

AtspiUiaClient::AtspiUiaClient(std::shared_ptr<WindowSystem> windows)
    : windows(std::move(windows))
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
    // The program's own windows are never recorded, and a lookup retried beside a list that
    // reached over them named the program ("torebina").
    if (!pid || *pid == QCoreApplication::applicationPid())
        return nullptr;
    const AccessibilityPlace place = accessibility_place(QPoint(x, y), windows->window_rect(*top),
                                                         windows->accessibility_origin(*top));
    return element_in(*pid, place.point, place.frame, windows->is_popup(*top),
                      place.window_coordinates ? ATSPI_COORD_TYPE_WINDOW
                                               : ATSPI_COORD_TYPE_SCREEN);
}

UiaElementPtr AtspiUiaClient::element_in_application(qint64 pid, int x, int y)
{
    refuse_gui_thread();
    return element_in(pid, QPoint(x, y), std::nullopt, false, ATSPI_COORD_TYPE_SCREEN);
}

UiaElementPtr AtspiUiaClient::element_in(qint64 pid, QPoint point,
                                         const std::optional<QRect> &frame, bool popup,
                                         AtspiCoordType coords)
{
    const std::lock_guard lock(atspi_mutex());
    drain_messages();
    const std::vector<std::pair<AccessiblePtr, qint64>> known = applications();
    keep_connections_private();
    std::vector<AccessiblePtr> windows_of_pid;
    for (const auto &[app, app_pid] : known) {
        if (app_pid != pid)
            continue;
        announce_to(app.get(), pid);
        keep_connections_private();
        for (AccessiblePtr &window : children_of(app.get(), MAX_SCANNED_CHILDREN))
            windows_of_pid.push_back(std::move(window));
    }
    AccessiblePtr window = window_at(windows_of_pid, point, frame, popup, coords);
    if (!window)
        return nullptr;
    // An application that has just been announced may still be building its tree: its window
    // has no children yet, or Chromium's page is a document without any, and either would be
    // the caption with its title, or nothing. An open menu's item has none of its own.
    const auto it = announced_at_ms.find(pid);
    const qint64 deadline = it == announced_at_ms.end() || is_menu_part(role_of(window.get()))
                                ? 0
                                : it->second + TREE_WAIT_MS;
    QPoint at = point;
    AccessiblePtr deepest = deepest_at(AccessiblePtr(g_object_ref(window.get())), at, coords);
    while (is_unbuilt(deepest.get()) && monotonic_ms() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(TREE_POLL_MS));
        drain_messages();
        atspi_accessible_clear_cache(window.get());
        at = point;
        deepest = deepest_at(AccessiblePtr(g_object_ref(window.get())), at, coords);
    }
    return wrap(std::move(deepest), at, coords);
}

bool AtspiUiaClient::announce_to(AtspiAccessible *application, qint64 pid)
{
    if (pid == QCoreApplication::applicationPid() || announced_at_ms.count(pid))
        return false;
    GErrorHolder error;
    GHashTable *attributes = atspi_accessible_get_attributes(application, error.out());
    if (attributes)
        g_hash_table_unref(attributes);
    announced_at_ms[pid] = monotonic_ms();
    return true;
}

void AtspiUiaClient::announce()
{
    refuse_gui_thread();
    const std::lock_guard lock(atspi_mutex());
    drain_messages();
    for (auto &[app, pid] : applications()) {
        announce_to(app.get(), pid);
        keep_connections_private();
    }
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
    return wrap(std::move(parent), atspi_element(element).point(),
                atspi_element(element).coord_type());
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
        const QString content = text_at(text.get(), atspi_element(element).point(),
                                          atspi_element(element).coord_type());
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
            return text_at(text.get(), atspi_element(element).point(),
                                          atspi_element(element).coord_type());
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
