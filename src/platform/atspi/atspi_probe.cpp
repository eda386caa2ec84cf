#include "atspi_backend.h"

AtspiProbe probe_atspi(std::shared_ptr<WindowSystem>)
{
    return {nullptr, QStringLiteral("このビルドには未搭載")};
}
