#include "press_lookup.h"

#include "capture/uia_probe.h"
#include "core/diagnostics.h"
#include "platform/platform_error.h"
#include "platform/uia_client.h"

#include <future>

PressLookup::PressLookup(std::shared_ptr<UiaClient> client)
    : client(std::move(client)), thread([this] { run(); })
{
}

PressLookup::~PressLookup()
{
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    thread.join();
}

PendingCaption PressLookup::start(int x, int y, bool enable_header_fallback)
{
    auto promise = std::make_shared<std::promise<std::optional<QString>>>();
    PendingCaption pending = promise->get_future().share();
    post([this, promise, x, y, enable_header_fallback] {
        std::optional<QString> caption;
        try {
            caption = get_uia_text_at_point(x, y, *client, enable_header_fallback);
        } catch (...) {
            // The probe reports its own failures; nothing else may end the lookup thread.
        }
        promise->set_value(std::move(caption));
    });
    return pending;
}

void PressLookup::announce()
{
    if (!client->available())
        return;
    post([this] {
        try {
            client->announce();
        } catch (const std::exception &e) {
            print_diagnostic(QStringLiteral("UIA取得エラー"), error_text(e));
        } catch (...) {
        }
    });
}

void PressLookup::post(std::function<void()> job)
{
    {
        const std::lock_guard lock(mutex);
        jobs.push_back(std::move(job));
    }
    wake.notify_one();
}

void PressLookup::run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            if (stopping)
                return;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        job();
    }
}
