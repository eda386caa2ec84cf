#pragma once

#include <QString>

// What the desktop lacks before anything can be recorded on it, and the one thing the program
// can do about it.
class DesktopSetup
{
public:
    enum class Need
    {
        Nothing,        // recording works here, or nothing the program can do would help
        ShellExtension, // GNOME on Wayland without the program's shell extension running
        X11OrGnome,     // another Wayland desktop: recording needs an X11 session or GNOME
    };

    virtual ~DesktopSetup() = default;
    virtual Need need() const = 0;
    // Installs the shell extension for the user and switches it on; the shell loads it at its
    // next start, the next login. Returns what was done, for the user. Throws PlatformError.
    virtual QString install_extension() = 0;
};
