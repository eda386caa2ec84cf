#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>
#include <atomic>

class FrameTrail;
struct Configuration;
struct Facilities;

// The click-through frame that outlines, around the pointer, the box a click would capture.
// It moves when the pointer does (the recording session passes the pointer's motion on) and
// costs nothing while the pointer is still or recording is off: no timer polls the pointer.
class OverlayWindow : public QWidget
{
    Q_OBJECT
public:
    // Shown while recording (is_running), in "rect" mode with the frame switched on; every
    // placement goes into the trail.
    OverlayWindow(const std::atomic<bool> &is_running, const Configuration &configuration,
                  const Facilities &facilities, FrameTrail &frame_trail);

    // Where the frame stands now, in device pixels; empty while hidden.
    QRect placed_rect() const { return placed; }

public Q_SLOTS:
    // Shows the frame around the pointer where it is now, or hides it: at the start and the stop
    // of recording.
    void update_position();
    // The pointer moved there (device pixels).
    void pointer_moved(QPoint device_position);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPoint pointer_in_device_pixels() const;
    bool wanted() const;
    void place_at(QPoint pointer);
    void hide_frame();
    // Where the desktop draws the frame itself it needs the frame's place around the pointer
    // once, and neither this window nor the trail is used.
    void show_desktop_frame(const QRect &relative_to_pointer, int ring, const QColor &colour);

    const std::atomic<bool> &is_running;
    const Configuration &configuration;
    const Facilities &facilities;
    FrameTrail &frame_trail;
    QRect placed;
    int placed_ring = 0;
    QColor placed_colour;
    bool desktop_frame_shown = false;
};

// The window around the capture box of a click at pointer, line_width outside it on each side.
QRect frame_geometry(QPoint pointer, qint64 width, qint64 height, qint64 line_width);

// How many pixels of the frame's edge the pen of a rectangle drawn one pixel in covers without
// reaching into the capture box.
int frame_ring_width(qint64 line_width);

// The frame's colour: one of the five names, red for anything else.
QColor frame_colour(const QString &name);
