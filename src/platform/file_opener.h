#pragma once

#include <QString>
#include <functional>

// How handing a file to the application associated with its type ended.
enum class OpenOutcome
{
    Opened,        // an application took the file
    NoOpener,      // the system offers no way to open a file with its application
    NoApplication, // no application is associated with the file's type
    Failed,        // the associated application, or the opener itself, failed
    Missing,       // the opener did not find the file
};

// Opens a file with the application that the desktop associates with its type.
class FileOpener
{
public:
    using Callback = std::function<void(OpenOutcome outcome, const QString &message)>;

    virtual ~FileOpener() = default;

    // Never waits for the application: done runs exactly once, later, on the calling thread's
    // event loop; message says what went wrong and is empty when the file was opened.
    virtual void open(const QString &absolute_path, Callback done) = 0;
};
