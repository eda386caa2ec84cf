#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>
#include <optional>

class DraggableImageLabel;
class QLabel;
class QScrollArea;
class QSlider;

// The preview column: the current record's image at a zoom of 50 to 400 %, panned by dragging.
// It shows whatever image it is given; which record is current is the panel's business.
class ImageViewer : public QWidget
{
    Q_OBJECT
public:
    explicit ImageViewer(bool has_image_library, QWidget *parent = nullptr);

    // Keeps the image as the viewer's own (QImage shares its pixels until either side writes,
    // so this costs no copy) and draws it at the current zoom: centred in the pane, or, when
    // larger, opened on its focus (in image pixels; its middle when not given).
    void show_image(const QImage &image, std::optional<QPoint> focus = std::nullopt);
    // Drops the image and shows a text instead, in the area of the last image's size.
    void show_text(const QString &text);
    void redraw_main_image();

    const QImage &current_image() const { return current_raw_image; }
    double zoom() const { return current_zoom; }
    DraggableImageLabel *image_label() const { return lbl_image; }

public Q_SLOTS:
    void on_zoom_changed(int value);

private:
    void scroll_to_focus();

    bool has_image_library;
    QLabel *lbl_img_title = nullptr;
    QScrollArea *image_scroll_area = nullptr;
    DraggableImageLabel *lbl_image = nullptr;
    QSlider *zoom_slider = nullptr;
    QLabel *lbl_zoom_val = nullptr;
    QImage current_raw_image; // null while no record is shown
    double current_zoom = 1.0;
    QPointF current_focus;
};
