#pragma once

#include "records/record_image.h"

#include <QImage>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

inline const QString THUMB_STYLE_NORMAL =
    QStringLiteral("background-color: #e5e5e5; border: 1.5px solid #666666; border-radius: 4px;");
inline const QString THUMB_STYLE_SELECTED =
    QStringLiteral("background-color: #3498db; border: 2px solid #2980b9; border-radius: 4px;");
inline const QString THUMB_CAPTION_STYLE = QStringLiteral(
    "font-size: 9px; font-weight: bold; background-color: #f5f5f5; border-top: 1px solid #ccc;");

// One record in the thumbnail strip, drawn from its picture's small source; it stays empty until
// that source is made. Clicks say which record by its number.
class ThumbnailWidget : public QWidget
{
    Q_OBJECT
public:
    ThumbnailWidget(const RecordImage &image, qint64 number, int height_hint = 60,
                    bool has_image_library = true, QWidget *parent = nullptr);

    void update_image_display();
    void set_height(int h);
    void set_selected(bool selected);

    RecordImage image;
    const qint64 number;
    int height_hint;
    // Hides QWidget::layout() on purpose: the strip code reaches it under this name.
    QVBoxLayout *layout = nullptr;
    QLabel *lbl_image = nullptr;
    QLabel *lbl_text = nullptr;

Q_SIGNALS:
    void clicked(qint64 number);
    void right_clicked(qint64 number);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void apply_fixed_size();
    bool drawn_as_wanted() const;

    bool has_image_library;
    // What the label shows: drawn at this height from the source with this key.
    int drawn_height = -1;
    qint64 drawn_source = 0;
    // Sized while out of sight: drawn when it is next painted.
    bool draw_when_shown = false;
};
