#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class PaintProcessThread;
class Prompts;
class RecordStore;
struct Facilities;

// Retouching a record's image in the paint program: the record shows as locked while the
// program is open, and the store takes the edited image once it closes. Several edits may run
// at once.
class PaintEdit : public QObject
{
    Q_OBJECT
public:
    PaintEdit(RecordStore &store, Prompts &prompts, const Facilities &facilities,
              std::function<bool()> is_recording, QObject *parent = nullptr);
    // Stops waiting for the edits still open; their threads end before this returns.
    ~PaintEdit() override;

    // The edit started last, if any.
    PaintProcessThread *paint_thread() const { return last_thread; }
    const QList<PaintProcessThread *> &running_edits() const { return threads; }

public Q_SLOTS:
    void edit_image_with_paint(qint64 number);
    // path: the file the edited image was read from.
    void on_paint_process_finished(qint64 number, const QImage &image, const QString &path);
    void on_paint_process_error(const QString &err_msg);

Q_SIGNALS:
    void status_message(const QString &text);
    // True when the first edit starts, false when the last one has ended.
    void running_changed(bool running);

private:
    RecordStore &store;
    Prompts &prompts;
    const Facilities &facilities;
    std::function<bool()> is_recording;
    // Every edit whose thread still runs: a replaced paint_thread is not destroyed while it waits.
    QList<PaintProcessThread *> threads;
    PaintProcessThread *last_thread = nullptr;
};
