#pragma once

#include <QString>
#include <optional>

// The program carries its GNOME Shell extension, one folder per API generation of the shell.

// Installs the extension for the user, in the flavour of the installed shell, under
// $XDG_DATA_HOME/gnome-shell/extensions/, and switches it on in org.gnome.shell; without a
// running shell too. The shell loads it at its next start: on Wayland, the next login. Returns
// what was done, for the user. Needs a QCoreApplication. Throws PlatformError.
QString install_gnome_extension();

// GNOME's settings (dconf) are written through the session bus, which does not exist before the
// first login: true when the install needs one started for it.
bool gnome_settings_need_a_bus();

// The extension's folder for the version that `gnome-shell --version` printed ("GNOME Shell
// 43.9"): "43" for 43 and 44, "45" for 45 to 48. Nothing, with the reason, for any other.
std::optional<QString> extension_flavour_for(const QString &version_output, QString *why);
