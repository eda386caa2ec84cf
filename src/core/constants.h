#pragma once

#include <QString>

inline const QString PROGRAM_TITLE = QStringLiteral("トレビナ");
// The desktop entry's name and the windows' class.
inline const QString APPLICATION_ID = QStringLiteral("torebina");
// The project version, from the build.
inline const QString VERSION = QStringLiteral(TOREBINA_VERSION);

// Every file of the program is addressed relative to the working directory.
inline const QString IMG_DIR = QStringLiteral("./history");
inline const QString INI_FILE = QStringLiteral("./setting.ini");

inline constexpr double CURSOR_SCALE = 0.4;

// Text files end their lines as the platform does.
#ifdef Q_OS_WIN
inline constexpr char LINE_END[] = "\r\n";
#else
inline constexpr char LINE_END[] = "\n";
#endif
