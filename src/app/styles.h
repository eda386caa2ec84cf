#pragma once

#include <QString>

// Every widget is styled on its own; these are the style sheets of the main window's own widgets.
namespace styles {

inline const QString SPLITTER =
    QStringLiteral("QSplitter::handle { background: #cccccc; border-top: 1px solid #aaaaaa; "
                   "border-bottom: 1px solid #aaaaaa; }");
inline const QString GLOBAL_STATUS_STOPPED = QStringLiteral("color: #444444; font-weight: bold;");
inline const QString GLOBAL_STATUS_RECORDING = QStringLiteral("color: #27ae60; font-weight: bold;");
inline const QString TOGGLE_GREEN = QStringLiteral(
    "QPushButton { background-color: #27ae60; color: white; font-size: 12px; font-weight: bold; "
    "border-radius: 3px; border: 1px solid #219653; } "
    "QPushButton:hover { background-color: #219653; }");
inline const QString TOGGLE_RED = QStringLiteral(
    "QPushButton { background-color: #c0392b; color: white; font-size: 12px; font-weight: bold; "
    "border-radius: 3px; border: 1px solid #962d22; } "
    "QPushButton:hover { background-color: #962d22; }");
inline const QString SETTINGS_BUTTON = QStringLiteral(
    "QPushButton { background-color: #555555; color: white; font-size: 12px; font-weight: bold; "
    "border-radius: 3px; border: 1px solid #444444; } "
    "QPushButton:hover { background-color: #444444; } "
    "QPushButton:disabled { background-color: #b0b0b0; color: #eeeeee; border: 1px solid #a0a0a0; "
    "}");
inline const QString STATUS_TEXT =
    QStringLiteral("font-family: 'Consolas', 'MS Gothic'; font-size: 11px;");
inline const QString STATUS_STATE_INITIAL = QStringLiteral(
    "background-color: silver; color: black; font-weight: bold; border: 1px solid gray;");
inline const QString STATUS_STATE_RECORDING =
    QStringLiteral("background-color: #e74c3c; color: white; font-weight: bold;");
inline const QString STATUS_STATE_STOPPED =
    QStringLiteral("background-color: silver; color: black; font-weight: bold;");

} // namespace styles
