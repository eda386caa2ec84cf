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
    PaintProcessThread(const QString &seq_str, const QString &img_path, const QString &history_line,
                       PaintProgram &paint_program, bool has_image_library,
                       QObject *parent = nullptr);

    // Stops waiting (at exit): the paint program stays open, nothing is emitted.
    void abandon() { abandoned = true; }

Q_SIGNALS:
    void finished_signal(const QString &seq_str, const QImage &image, const QString &history_line);
    void error_signal(const QString &text);

protected:
    void run() override;

private:
    const QString seq_str;
    const QString img_path; // absolute
    const QString history_line;
    PaintProgram &paint_program;
    const bool has_image_library;
    std::atomic<bool> abandoned{false};
};
