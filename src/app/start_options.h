#pragma once

#include <QString>
#include <vector>

// The program's own options, taken off the command line before Qt sees the rest:
//   --documents    records in the program's folder under the user's documents folder (what the
//                  menu entry starts)
//   --folder DIR   records in DIR (also --folder=DIR); wins over --documents
// Without either the records stay in the working folder.
struct StartOptions
{
    enum class Records
    {
        WorkingFolder,
        Documents,
        Chosen,
    };

    Records records = Records::WorkingFolder;
    // For Chosen: the folder as given, relative to the working folder or absolute.
    QString chosen_folder;
    // Not empty when the command line cannot be followed; what is wrong, for the user.
    QString error;
    // argv without the options above, for QApplication (which keeps a reference to both).
    int qt_argc = 0;
    std::vector<char *> qt_argv;
};

StartOptions parse_start_options(int argc, char **argv);
