#pragma once

#include "platform/uia_client.h"

#include <QString>

#include <memory>

struct AtspiProbe
{
    std::shared_ptr<UiaClient> client; // empty when absent
    QString failure;
};

// Connects to the accessibility bus once, at start-up.
AtspiProbe probe_atspi();
