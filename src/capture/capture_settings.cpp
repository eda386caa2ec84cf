#include "capture_settings.h"

#include "settings/config_keys.h"
#include "settings/config_store.h"

CaptureSettings CaptureSettings::from(const ConfigMap &live)
{
    // The copy takes the map's lock once; reading key by key from the live map would not.
    const ConfigMap config = live;
    CaptureSettings settings;
    settings.target = config.text(config_key::TARGET);
    settings.width = config.number(config_key::WIDTH, 80);
    settings.height = config.number(config_key::HEIGHT, 30);
    settings.capture_cursor = config.flag(config_key::CAPTURE_CURSOR);
    settings.use_uia = config.flag(config_key::USE_UIA);
    settings.use_ocr = config.flag(config_key::USE_OCR);
    settings.read_all_in_border = config.flag(config_key::READ_ALL_IN_BORDER);
    settings.remove_spaces = config.flag(config_key::REMOVE_SPACES);
    settings.enable_header_fallback = config.flag(config_key::ENABLE_HEADER_FALLBACK);
    return settings;
}
