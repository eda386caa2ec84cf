#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a kill, Ctrl+C in a terminal, the end of the session) turned into
// a Qt signal on the thread that made the object, so that they can end the program the normal
// way. The handler only writes the signal's number into a pipe; a socket notifier reads it on
// the event loop, where Qt may be called. One instance at a time; the default actions come back
// when it goes.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // Whether the handlers are in place.
    bool active() const { return notifier != nullptr; }

Q_SIGNALS:
    void received(int signal_number);

private:
    void drain();

    QSocketNotifier *notifier = nullptr;
};
