#include "draggable_image_label.h"

#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

DraggableImageLabel::DraggableImageLabel(QScrollArea *parent_scroll_area, QWidget *parent)
    : QLabel(parent), scroll_area(parent_scroll_area)
{
    setCursor(Qt::OpenHandCursor);
}

void DraggableImageLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    is_dragging = true;
    drag_start_pos = event->globalPosition().toPoint();
    scroll_start_x = scroll_area->horizontalScrollBar()->value();
    scroll_start_y = scroll_area->verticalScrollBar()->value();
    setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void DraggableImageLabel::mouseMoveEvent(QMouseEvent *event)
{
    if (!is_dragging) {
        QLabel::mouseMoveEvent(event);
        return;
    }
    // Measured from the press, not the last move, so the image stays tied to the mouse.
    const QPoint delta = event->globalPosition().toPoint() - drag_start_pos;
    scroll_area->horizontalScrollBar()->setValue(scroll_start_x - delta.x());
    scroll_area->verticalScrollBar()->setValue(scroll_start_y - delta.y());
    event->accept();
}

void DraggableImageLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !is_dragging) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    is_dragging = false;
    setCursor(Qt::OpenHandCursor);
    event->accept();
}
