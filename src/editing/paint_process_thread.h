#pragma once

#include <QImage>
#include <QString>
#include <QThread>
#include <atomic>

class PaintProgram;

// Waits on a thread of its own for the paint program to close, then reads the image again.
class PaintProcessThread : public QThread
{
    Q_OBJECT
public:
    PaintProcessThread(qint64 number, const QString &img_path, PaintProgram &paint_program,
                       bool has_image_library, QObject *parent = nullptr);

    // Stops waiting (at exit): the paint program stays open, nothing is emitted.
    void abandon() { abandoned = true; }

Q_SIGNALS:
    void finished_signal(qint64 number, const QImage &image);
    void error_signal(const QString &text);

protected:
    void run() override;

private:
    const qint64 number;
    const QString img_path; // absolute
    PaintProgram &paint_program;
    const bool has_image_library;
    std::atomic<bool> abandoned{false};
};
