#pragma once

#include <QLabel>
#include <QPoint>

class QScrollArea;

// The viewer's image label: dragging with the left button pans the scroll area that shows it.
class DraggableImageLabel : public QLabel
{
    Q_OBJECT
public:
    explicit DraggableImageLabel(QScrollArea *parent_scroll_area, QWidget *parent = nullptr);

    bool dragging() const { return is_dragging; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QScrollArea *scroll_area;
    bool is_dragging = false;
    // Global screen positions: the label itself moves on screen as the view scrolls.
    QPoint drag_start_pos;
    int scroll_start_x = 0;
    int scroll_start_y = 0;
};
