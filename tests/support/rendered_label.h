#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

// A UI label as a screen shows it: dark text in the Noto CJK font, centred in box on a light
// background.
inline void draw_label(QImage &image, const QRect &box, const QString &label)
{
    QPainter painter(&image);
    painter.fillRect(box, QColor(240, 240, 240));
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setPen(QColor(20, 20, 20));
    painter.drawText(box, Qt::AlignCenter, label);
}

// The 120 x 40 box around a click with a label in it, as the capture worker cuts it out.
inline QImage label_box(const QString &label)
{
    QImage box(120, 40, QImage::Format_RGB888);
    draw_label(box, box.rect(), label);
    return box;
}
