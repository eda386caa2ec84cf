#pragma once

#include "capture/capture_request.h"
#include "capture/frame_trail.h"
#include "records/history_file.h"

#include <QImage>
#include <QString>
#include <QThread>

struct Facilities;

// What every capture of a run shares: the facilities, and where its image and its history line
// go.
struct CaptureContext
{
    const Facilities &facilities;
    QString image_folder;
    HistoryFile history;
};

// How long a window beneath the frame gets to repaint what a moved frame uncovered.
inline constexpr unsigned long FRAME_REPAINT_WAIT_MS = 60;

// One capture's slow work: crop, arrow, PNG, caption, history line. The session runs it on one of
// its capture threads; started as a thread of its own, it runs there.
class OcrWorker : public QThread
{
    Q_OBJECT
public:
    // Made on the GUI thread with the sequence string the request took, so numbers follow the
    // order of the requests whatever order the workers finish in.
    OcrWorker(const CaptureContext &context, const QString &seq, const CaptureRequest &request,
              const QList<FramePlacement> &frames = {});

    const QString &sequence() const { return seq_str; }

    // The pipeline, on whichever thread calls it: the worker's own when started, or one of the
    // session's capture threads.
    void run() override;

Q_SIGNALS:
    // image_path: the file the image was saved to, so that the record need not hold it; empty
    // for a failed record.
    void finished_signal(const QString &record_line, const QString &seq, const QImage &image,
                         const QString &tag, const QString &image_path = QString());
    void status_signal(const QString &text);

private:
    void capture();
    void repair_frame(QImage &crop, const QRect &box);
    QString read_caption(const QImage &crop, bool read_all, char &uia, char &ocr);
    // The failed record: the failure entry, then the reason as the status text.
    void report_failure(const QString &error);

    const CaptureContext context;
    const Facilities &facilities;
    // Implicitly shared: the hook thread let go of its reference when it queued the capture,
    // so this is the worker's own image without a copy on the GUI thread.
    const QImage screenshot;
    // The grab's size and where the screenshot lies in it: all coordinates are the grab's.
    const QSize screen_size;
    const QPoint offset;
    const int start_x;
    const int start_y;
    const int end_x;
    const int end_y;
    const int click_x;
    const int click_y;
    const QString op_type;
    const CaptureSettings settings;
    const QString seq_str;
    // Where the frame overlay stood around the time of the click.
    const QList<FramePlacement> frames;
    // The crop once it is made: the image of a record that fails after that.
    QImage result_image;
};

// What OCR reads when whole-frame reading is on: the crop, enlarged to at least 300 x 100.
QImage whole_frame_ocr_image(const QImage &crop);
// The 120 x 40 box around the click, from the screenshot without the arrow, at twice its size, in
// colour; null when the box is empty. The worker reads ocr_strip (ocr_image.h) instead, which
// also leaves the frame out and keeps only the text.
QImage strip_ocr_image(const QImage &screenshot, int click_x, int click_y);
