#include "start_options.h"

#include <QByteArray>

StartOptions parse_start_options(int argc, char **argv)
{
    StartOptions options;
    bool documents = false;
    bool chosen = false;
    for (int i = 0; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (i == 0) {
            options.qt_argv.push_back(argv[i]);
        } else if (argument == "--documents") {
            documents = true;
        } else if (argument == "--folder" || argument.startsWith("--folder=")) {
            QString folder;
            if (argument == "--folder") {
                if (i + 1 < argc)
                    folder = QString::fromLocal8Bit(argv[++i]);
            } else {
                folder = QString::fromLocal8Bit(argument.mid(int(sizeof("--folder=")) - 1));
            }
            if (folder.isEmpty()) {
                options.error = QStringLiteral("--folder の後に記録フォルダを指定してください");
            } else {
                chosen = true;
                options.chosen_folder = folder;
            }
        } else {
            options.qt_argv.push_back(argv[i]);
        }
    }
    options.records = chosen      ? StartOptions::Records::Chosen
                      : documents ? StartOptions::Records::Documents
                                  : StartOptions::Records::WorkingFolder;
    options.qt_argc = int(options.qt_argv.size());
    options.qt_argv.push_back(nullptr);
    return options;
}
