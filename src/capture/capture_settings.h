#pragma once

#include <QString>

class ConfigMap;

// The settings one capture works with, read at once from the configuration at the click: a
// settings save while earlier captures still run reaches only the clicks after it.
struct CaptureSettings
{
    QString target = QStringLiteral("rect");
    qint64 width = 80;
    qint64 height = 30;
    bool capture_cursor = true;
    bool use_uia = true;
    bool use_ocr = true;
    bool read_all_in_border = false;
    bool remove_spaces = true;
    bool enable_header_fallback = false;

    // One consistent copy of the map, whichever thread writes it meanwhile.
    static CaptureSettings from(const ConfigMap &config);
};
