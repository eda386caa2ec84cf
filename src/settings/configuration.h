#pragma once

#include "settings/config_store.h"

// The user's settings for this run: the configuration map, and the frame flag that a successful
// load or a settings save derives from it. One instance, made at start-up and handed to whoever
// reads it.
struct Configuration
{
    ConfigMap current_config;
    // GUI thread only (the frame overlay reads it, the settings dialog writes it).
    bool show_frame_var = true;
};
