#include "atspi_backend.h"

AtspiProbe probe_atspi()
{
    return {nullptr, QStringLiteral("このビルドには未搭載")};
}
