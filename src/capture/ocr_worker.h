#pragma once

#include "capture/capture_request.h"
#include "capture/frame_trail.h"
#include "records/record.h"

#include <QImage>
#include <QString>
#include <QThread>

class RecordStore;
struct Facilities;

// What every capture of a run shares: the facilities, and the store that takes the finished
// capture.
struct CaptureContext
{
    const Facilities &facilities;
    RecordStore &store;
};

// How long a window beneath the frame gets to repaint what a moved frame uncovered.
inline constexpr unsigned long FRAME_REPAINT_WAIT_MS = 60;
// How long a worker waits for the accessibility lookup started at the press. Each request of a
// lookup waits at most 250 ms; a lookup normally takes 2 to 20 ms.
inline constexpr int PRESS_LOOKUP_WAIT_MS = 3000;

// One capture's slow work: crop, arrow, PNG encoding, caption; the finished capture goes to the
// store, which writes it. The session runs it on one of its capture threads; started as a thread
// of its own, it runs there.
class OcrWorker : public QThread
{
    Q_OBJECT
public:
    // Made on the GUI thread with the sequence string the request took, so numbers follow the
    // order of the requests whatever order the workers finish in.
    OcrWorker(const CaptureContext &context, qint64 number, const CaptureRequest &request,
              const QList<FramePlacement> &frames = {});

    qint64 number() const { return record_number; }

    // The pipeline, on whichever thread calls it: the worker's own when started, or one of the
    // session's capture threads.
    void run() override;

Q_SIGNALS:
    // The record is with the store; tag says which reader gave its caption, or ERROR.
    void finished_signal(qint64 number, const QString &tag);
    void status_signal(const QString &text);

private:
    void capture();
    void repair_frame(QImage &crop, const QRect &box);
    QString read_caption(const QImage &crop, bool read_all, char &uia, char &ocr);
    // The accessibility reader's caption: the one found at the press when a lookup was started
    // then, else one looked up now.
    std::optional<QString> accessibility_caption();
    // The failed record: the failure entry, then the reason as the status text.
    void report_failure(const QString &error);
    Record record_of(const QString &caption) const;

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
    const PendingCaption press_caption;
    const qint64 record_number;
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
