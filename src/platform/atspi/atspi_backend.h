#pragma once

#include "platform/uia_client.h"
#include "platform/window_system.h"

#include <QString>
#include <memory>

struct AtspiProbe
{
    std::shared_ptr<UiaClient> client; // empty when absent
    QString failure;
};

// Connects to the accessibility bus once, at start-up. The window system finds the topmost
// window at a point and its process, since the accessibility tree has no stacking order.
AtspiProbe probe_atspi(std::shared_ptr<WindowSystem> windows);

// Sets org.a11y.Status.IsEnabled on the accessibility bus; false, with the reason in failure
// when given, when the bus does not take it.
bool set_accessibility_switch(bool on, QString *failure);
