#pragma once

#include "platform/platform_error.h"
#include "platform/uia_client.h"

#include <QPoint>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

// An element whose every operation either answers or throws, set field by field.
struct FakeUiaElement : UiaElement
{
    QString control_type = QStringLiteral("Text");
    bool control_type_fails = false;
    QStringList texts;
    bool texts_fail = false;
    std::optional<QString> legacy;
    bool legacy_fails = false;
    std::optional<QString> window;
    bool window_fails = false;
    std::shared_ptr<FakeUiaElement> parent;
    bool parent_fails = false;
};

using FakeElementPtr = std::shared_ptr<FakeUiaElement>;

inline FakeElementPtr fake_element(QStringList texts, QString control_type = QStringLiteral("Text"))
{
    auto element = std::make_shared<FakeUiaElement>();
    element->texts = std::move(texts);
    element->control_type = std::move(control_type);
    return element;
}

// Elements placed at exact points (or one element everywhere); records every point it was
// asked about. Safe for several worker threads at once.
class FakeUiaClient : public UiaClient
{
public:
    void place(int x, int y, FakeElementPtr element) { elements[{x, y}] = std::move(element); }
    void fail_at(int x, int y) { failing.insert({x, y}); }
    FakeElementPtr everywhere;
    // What the screen shows from now on, while other threads may be looking up.
    void set_everywhere(FakeElementPtr element)
    {
        const std::lock_guard lock(mutex);
        everywhere = std::move(element);
    }
    // Called on the looking-up thread before each lookup answers, with its point.
    std::function<void(int x, int y)> on_lookup;

    // Lookups that got past the placed elements to the one everywhere.
    int answered_everywhere() const
    {
        const std::lock_guard lock(mutex);
        return answered;
    }
    // An absent client answers so.
    bool present = true;
    bool available() const override { return present; }

    std::vector<QPoint> lookups() const
    {
        const std::lock_guard lock(mutex);
        return asked;
    }

    UiaElementPtr element_in_application(qint64, int x, int y) override
    {
        return element_from_point(x, y);
    }
    void announce() override { ++announcements; }
    std::atomic<int> announcements{0};

    UiaElementPtr element_from_point(int x, int y) override
    {
        {
            const std::lock_guard lock(mutex);
            asked.emplace_back(x, y);
        }
        if (on_lookup)
            on_lookup(x, y);
        if (failing.count({x, y}))
            throw PlatformError(QStringLiteral("lookup failed at %1,%2").arg(x).arg(y));
        if (const auto it = elements.find({x, y}); it != elements.end())
            return it->second;
        const std::lock_guard lock(mutex);
        ++answered;
        return everywhere;
    }
    QString control_type_name(const UiaElement &element) override
    {
        const auto &e = fake(element);
        if (e.control_type_fails)
            throw PlatformError(QStringLiteral("control type failed"));
        return e.control_type;
    }
    UiaElementPtr parent(const UiaElement &element) override
    {
        const auto &e = fake(element);
        if (e.parent_fails)
            throw PlatformError(QStringLiteral("parent failed"));
        return e.parent;
    }
    QStringList text_list(const UiaElement &element) override
    {
        const auto &e = fake(element);
        if (e.texts_fail)
            throw PlatformError(QStringLiteral("text list failed"));
        return e.texts;
    }
    std::optional<QString> legacy_value(const UiaElement &element) override
    {
        const auto &e = fake(element);
        if (e.legacy_fails)
            throw PlatformError(QStringLiteral("legacy value failed"));
        return e.legacy;
    }
    std::optional<QString> window_text(const UiaElement &element) override
    {
        const auto &e = fake(element);
        if (e.window_fails)
            throw PlatformError(QStringLiteral("window text failed"));
        return e.window;
    }

private:
    static const FakeUiaElement &fake(const UiaElement &element)
    {
        return static_cast<const FakeUiaElement &>(element);
    }

    std::map<std::pair<int, int>, FakeElementPtr> elements;
    std::set<std::pair<int, int>> failing;
    mutable std::mutex mutex;
    std::vector<QPoint> asked;
    int answered = 0;
};
