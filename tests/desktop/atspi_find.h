#pragma once

#include "platform/atspi/glib_handles.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <atspi/atspi.h>
#include <optional>
#include <sys/types.h>

// Looking at another process's user interface through the accessibility bus, as a screen reader
// would. The caller has the bus set up (probe_atspi does).

using AccessiblePtr = GObjectPtr<AtspiAccessible>;

// The application of a process on the bus, once it has registered.
AccessiblePtr application_of(pid_t pid);

// The names of every element with this role, depth first.
QStringList names_of(AtspiAccessible *node, AtspiRole role);

// The on-screen extents of the first showing element with this role and name, depth first: where
// it is drawn, also where the application reports it elsewhere (LibreOffice, see the .cpp).
std::optional<QRect> find_showing(AtspiAccessible *node, AtspiRole role, const QString &name);

// The same in the application of a process, waited for until it shows or timeout_ms passed.
std::optional<QRect> wait_for_showing(pid_t pid, AtspiRole role, const QString &name,
                                      int timeout_ms);

// The extents of every showing element with this role, depth first.
QList<QRect> find_all_showing(AtspiAccessible *node, AtspiRole role);
