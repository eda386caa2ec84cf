#pragma once

#include "platform/file_opener.h"

// Runs xdg-open with the path as its one argument and reads the outcome from its exit status.
// Without a detected desktop xdg-open may run the viewer in the foreground and wait for it, so
// a run still going after the grace period counts as opened and is left running.
class XdgFileOpener : public FileOpener
{
public:
    explicit XdgFileOpener(int grace_period_ms = 3000) : grace_period_ms(grace_period_ms) {}

    void open(const QString &absolute_path, Callback done) override;

private:
    int grace_period_ms;
};
