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
    // The settings file did not load cleanly: a save writes the map, and with it the defaults,
    // over everything after the bad entry. Until the user's file has been kept beside it, it is
    // not written.
    bool keep_user_file = false;
};

// The settings file into the configuration (load_settings_from_ini), remembering a file that
// did not load cleanly.
void load_configuration(Configuration &configuration, const QString &path = QString());

// Writes the settings file (save_settings_to_ini). Before the first write over a file that did
// not load cleanly, that file is kept as "<file>.bak" and one diagnostic line says so; when it
// cannot be kept, nothing is written.
bool save_configuration(Configuration &configuration, const QString &path = QString());
