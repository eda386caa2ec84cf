#pragma once

#include <QImage>
#include <QString>

// One click on its way from the hook thread to a capture worker: the screen as grabbed at the
// press, the capture rectangle and the click in that image's pixels (end exclusive), and the
// operation type.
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
};
