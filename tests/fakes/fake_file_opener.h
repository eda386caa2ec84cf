#pragma once

#include "platform/file_opener.h"

#include <QStringList>
#include <QTimer>
#include <memory>

// Answers every request with one outcome, from the event loop as the real openers do, and keeps
// the paths it was given.
class FakeFileOpener : public FileOpener
{
public:
    explicit FakeFileOpener(OpenOutcome outcome = OpenOutcome::Opened,
                            QString message = QStringLiteral("fake failure"))
        : outcome(outcome), message(std::move(message))
    {
    }

    void open(const QString &absolute_path, Callback done) override
    {
        paths.append(absolute_path);
        QTimer::singleShot(0, [this, alive = std::weak_ptr<int>(token), outcome = outcome,
                               message = message, done = std::move(done)] {
            done(outcome, outcome == OpenOutcome::Opened ? QString() : message);
            if (!alive.expired())
                ++answered;
        });
    }

    OpenOutcome outcome;
    QString message;
    QStringList paths;
    int answered = 0;

private:
    // The answer may come after the fake is gone.
    std::shared_ptr<int> token = std::make_shared<int>();
};
