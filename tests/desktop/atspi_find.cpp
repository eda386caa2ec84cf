#include "atspi_find.h"

#include "desktop/child_process.h"

AccessiblePtr application_of(pid_t pid)
{
    const AccessiblePtr desktop(atspi_get_desktop(0));
    const int count = atspi_accessible_get_child_count(desktop.get(), nullptr);
    for (int i = 0; i < count; ++i) {
        AccessiblePtr app(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
        if (app && atspi_accessible_get_process_id(app.get(), nullptr) == guint(pid))
            return app;
    }
    return nullptr;
}

namespace {

std::optional<QRect> showing_extents(AtspiAccessible *node)
{
    const GObjectPtr<AtspiComponent> component(atspi_accessible_get_component_iface(node));
    const std::unique_ptr<AtspiRect, GFreeDeleter> rect(
        component ? atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, nullptr)
                  : nullptr);
    if (rect && rect->width > 0 && rect->x >= 0)
        return QRect(rect->x, rect->y, rect->width, rect->height);
    return std::nullopt;
}

void collect_showing(AtspiAccessible *node, AtspiRole role, QList<QRect> &found)
{
    if (atspi_accessible_get_role(node, nullptr) == role) {
        if (const std::optional<QRect> rect = showing_extents(node))
            found.append(*rect);
    }
    const int count = atspi_accessible_get_child_count(node, nullptr);
    for (int i = 0; i < count; ++i) {
        const AccessiblePtr child(atspi_accessible_get_child_at_index(node, i, nullptr));
        if (child)
            collect_showing(child.get(), role, found);
    }
}

} // namespace

QList<QRect> find_all_showing(AtspiAccessible *node, AtspiRole role)
{
    QList<QRect> found;
    collect_showing(node, role, found);
    return found;
}

namespace {

// LibreOffice 7.4's GTK window reports its own widgets a menu bar's height above where they are
// drawn until the first click into them: their root pane has the size of the GTK panel holding
// it, at another place.
QPoint stale_offset(AtspiAccessible *holder, AtspiAccessible *child)
{
    if (atspi_accessible_get_role(child, nullptr) != ATSPI_ROLE_ROOT_PANE)
        return {};
    const std::optional<QRect> outer = showing_extents(holder);
    const std::optional<QRect> inner = showing_extents(child);
    if (!outer || !inner || outer->size() != inner->size())
        return {};
    return inner->topLeft() - outer->topLeft();
}

std::optional<QRect> find_drawn(AtspiAccessible *node, AtspiRole role, const QString &name,
                                QPoint shift)
{
    if (atspi_accessible_get_role(node, nullptr) == role &&
        take_utf8(atspi_accessible_get_name(node, nullptr)) == name) {
        if (const std::optional<QRect> rect = showing_extents(node))
            return rect->translated(-shift);
    }
    const int count = atspi_accessible_get_child_count(node, nullptr);
    for (int i = 0; i < count; ++i) {
        const AccessiblePtr child(atspi_accessible_get_child_at_index(node, i, nullptr));
        if (child) {
            if (auto found =
                    find_drawn(child.get(), role, name, shift + stale_offset(node, child.get())))
                return found;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QRect> find_showing(AtspiAccessible *node, AtspiRole role, const QString &name)
{
    return find_drawn(node, role, name, {});
}

QStringList names_of(AtspiAccessible *node, AtspiRole role)
{
    QStringList names;
    if (atspi_accessible_get_role(node, nullptr) == role)
        names.append(take_utf8(atspi_accessible_get_name(node, nullptr)));
    const int count = atspi_accessible_get_child_count(node, nullptr);
    for (int i = 0; i < count; ++i) {
        const AccessiblePtr child(atspi_accessible_get_child_at_index(node, i, nullptr));
        if (child)
            names += names_of(child.get(), role);
    }
    return names;
}

std::optional<QRect> wait_for_showing(pid_t pid, AtspiRole role, const QString &name,
                                      int timeout_ms)
{
    std::optional<QRect> found;
    wait_until(
        [&] {
            const AccessiblePtr app = application_of(pid);
            found = app ? find_showing(app.get(), role, name) : std::nullopt;
            return found.has_value();
        },
        timeout_ms);
    return found;
}
