#pragma once

#include <QString>
#include <functional>

// The image editor that retouches a record's picture: started on one file and waited for.
class PaintProgram
{
public:
    virtual ~PaintProgram() = default;
    // Opens the image in the editor and returns once the user has closed it, or as soon as
    // keep_waiting() answers false, which leaves the editor open on its own. Runs on a thread
    // of its own. Throws PlatformError when the editor cannot be started or exits with a status
    // other than 0.
    virtual void edit(const QString &absolute_path, const std::function<bool()> &keep_waiting) = 0;
};
