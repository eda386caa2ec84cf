#pragma once

#include "app/start_options.h"

#include <QString>

// Exit statuses of a start that cannot use the folder it was given (sysexits.h).
inline constexpr int EXIT_BAD_COMMAND_LINE = 64;
inline constexpr int EXIT_FOLDER_NOT_MADE = 73;
inline constexpr int EXIT_FOLDER_NOT_WRITABLE = 77;

// The name of the program's folder under the user's documents folder.
inline const QString DOCUMENTS_SUBFOLDER = QStringLiteral("トレビナ");

struct RecordsFolder
{
    // Absolute; empty when the records stay in the working folder.
    QString path;
    // Not empty when the folder cannot be used; what is wrong, for the user.
    QString error;
    int exit_status = 0;
};

// The documents folder as xdg-user-dir names it (XDG_DOCUMENTS_DIR in user-dirs.dirs), else
// ~/Documents; the program's folder in it.
QString documents_records_folder();

// Where this start keeps its records, made ready: created when missing (the documents folder
// with its parents; a chosen folder only when its parent exists, so that a mistyped path does not
// leave folders behind), and checked to be a folder that can be read and written. Nothing is
// changed when the folder cannot be used.
RecordsFolder prepare_records_folder(const StartOptions &options);
