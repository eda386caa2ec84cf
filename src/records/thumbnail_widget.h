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

// One record in the thumbnail strip. It keeps its own picture and record line, so a click shows
// what it was made with even after its record table entry was replaced. It is drawn from the
// picture's small source, and stays empty until that source is made.
class ThumbnailWidget : public QWidget
{
    Q_OBJECT
public:
    ThumbnailWidget(const RecordImage &image, const QString &seq_str, const QString &history_line,
                    int height_hint = 60, bool has_image_library = true, QWidget *parent = nullptr);

    void update_image_display();
    void set_height(int h);
    void set_selected(bool selected);

    RecordImage image;
    QString seq_str;
    QString history_line;
    int height_hint;
    // Hides QWidget::layout() on purpose: the strip code reaches it under this name.
    QVBoxLayout *layout = nullptr;
    QLabel *lbl_image = nullptr;
    QLabel *lbl_text = nullptr;

Q_SIGNALS:
    void clicked(const RecordImage &image, const QString &history_line);
    void right_clicked(const QString &seq_str);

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
