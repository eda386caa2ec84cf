#pragma once

#include "capture/capture_settings.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <future>
#include <optional>

// The caption that the accessibility reader found at the press, once it is ready: nothing when it
// found none.
using PendingCaption = std::shared_future<std::optional<QString>>;

// One click on its way from the hook thread to a capture worker: the screen as grabbed at the
// press, the capture rectangle and the click in that image's pixels (end exclusive), the
// operation type, and the settings as they were at the press.
struct CaptureRequest
{
    QImage screenshot;
    int start_x = 0;
    int start_y = 0;
    int end_x = 0;
    int end_y = 0;
    int click_x = 0;
    int click_y = 0;
    QString op_type;
    CaptureSettings settings = {};
    // A queued capture keeps only the part of the grab that it reads: where that part's pixel
    // (0, 0) lies in the grab, and the grab's size (empty: the screenshot is the whole grab).
    QPoint offset = {};
    QSize screen_size = {};
    // The accessibility lookup started at the press; not valid when none was started (the
    // reader off, or no accessibility client), and the worker then looks up itself.
    PendingCaption press_caption = {};
};

// The request with only the pixels its capture reads: the crop and the rows that OCR reads around
// the click, as wide as a widened strip may be (400 x 40, 62.5 KiB). A full-screen grab is 8 MiB;
// a burst of clicks queued behind busy workers held one each.
CaptureRequest keep_what_the_capture_reads(const CaptureRequest &request);
