#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

// Work crosses threads here through Qt: a thread pool's queue, a queued call, a signal to another
// thread. Each hands over under a lock inside Qt's libraries, which are not built with the thread
// sanitizer, so under it whatever a thread reads of what another made before the hand-over (a
// screenshot's pixels, a caption) looks like a race. Checking each of those against the
// suppressions made a burst of 16 captures take 17 s instead of 3 under it; marking the hand-over
// where it happens shows the sanitizer the order Qt keeps. What Qt itself writes while handing over
// (its copy of the queued call) is still left to the suppressions. Outside that build these are
// nothing.

// On the sending thread, before the hand-over; key names it for both sides.
inline void publish_handoff([[maybe_unused]] const void *key)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void *>(key));
#endif
}

// On the receiving thread, before it reads what was handed over.
inline void receive_handoff([[maybe_unused]] const void *key)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void *>(key));
#endif
}

// Runs call on receiver's thread from its event loop, the hand-over marked. Dropped with the
// receiver if it is gone first.
template <typename Call> bool queue_call(QObject *receiver, Call call)
{
    publish_handoff(receiver);
    return QMetaObject::invokeMethod(
        receiver,
        [receiver, call = std::move(call)]() mutable {
            receive_handoff(receiver);
            call();
        },
        Qt::QueuedConnection);
}

// Runs task on one of pool's threads, the hand-over marked.
template <typename Task> void start_in(QThreadPool &pool, Task task)
{
    publish_handoff(&pool);
    pool.start([&pool, task = std::move(task)]() mutable {
        receive_handoff(&pool);
        task();
    });
}
