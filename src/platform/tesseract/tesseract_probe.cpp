#include "tesseract_backend.h"

TesseractProbe probe_tesseract()
{
    return {nullptr, QStringLiteral("このビルドには未搭載")};
}
