#pragma once

#include "capture/capture_request.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class UiaClient;

// Reads the caption of the element under a press through the accessibility client as soon as the
// hook reports the press, on a thread of its own: the application acts on the press or the
// release (a spin button counts, a dialog's button closes it), and the capture's worker runs
// later. The worker takes the answer from the request. Lookups run one after another, as
// libatspi serves one at a time anyway.
class PressLookup
{
public:
    explicit PressLookup(std::shared_ptr<UiaClient> client);
    // Waits for the lookup under way; those still queued answer nothing.
    ~PressLookup();
    PressLookup(const PressLookup &) = delete;
    PressLookup &operator=(const PressLookup &) = delete;

    // From any thread, at once: the caption of the element at the screen point, when it is ready
    // (get_uia_text_at_point).
    PendingCaption start(int x, int y, bool enable_header_fallback);
    // Announces the reader to the applications (UiaClient::announce), on the lookup thread.
    void announce();

private:
    void post(std::function<void()> job);
    void run();

    const std::shared_ptr<UiaClient> client;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    std::thread thread;
};
