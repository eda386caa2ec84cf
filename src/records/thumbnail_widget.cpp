#include "thumbnail_widget.h"

#include "core/diagnostics.h"
#include "records/image_rendering.h"
#include "records/record.h"
#include "records/record_geometry.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>

ThumbnailWidget::ThumbnailWidget(const RecordImage &image, qint64 number, int height_hint,
                                 bool has_image_library, QWidget *parent)
    : QWidget(parent), image(image), number(number), height_hint(height_hint),
      has_image_library(has_image_library)
{
    // The constructor takes the hint as it is; only set_height enforces the lower bound.
    apply_fixed_size();
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(2);

    lbl_image = new QLabel;
    lbl_image->setAlignment(Qt::AlignCenter);
    update_image_display();
    layout->addWidget(lbl_image, 1);

    lbl_text = new QLabel(QStringLiteral("No.%1").arg(sequence_string(number)));
    lbl_text->setAlignment(Qt::AlignCenter);
    lbl_text->setStyleSheet(THUMB_CAPTION_STYLE);
    layout->addWidget(lbl_text);

    setStyleSheet(THUMB_STYLE_NORMAL);
}

void ThumbnailWidget::update_image_display()
{
    draw_when_shown = false;
    const QImage source = image.source();
    if (source.isNull())
        return;
    // Scaled straight to device pixels, so that a scaled display does not scale it again.
    const qreal ratio = devicePixelRatioF();
    const QSize box = thumbnail_image_box(height_hint);
    const QSize device_box(qRound(box.width() * ratio), qRound(box.height() * ratio));
    // The size that the full image would scale to; the source may be a smaller copy of it.
    const QSize full = image.size().isValid() ? image.size() : source.size();
    const RenderedPixmap rendered =
        render_scaled_pixmap(source, full.scaled(device_box, Qt::KeepAspectRatio),
                             has_image_library, ratio, Qt::IgnoreAspectRatio);
    if (!rendered.error.isEmpty()) {
        print_diagnostic(QStringLiteral("サムネイル描画エラー"), rendered.error);
        return;
    }
    lbl_image->setPixmap(rendered.pixmap);
    drawn_height = height_hint;
    drawn_source = source.cacheKey();
}

// A sizing pass touches every thumbnail of a long history: one drawn as wanted is left alone, and
// one out of the strip's sight is drawn only when it comes into sight.
void ThumbnailWidget::set_height(int h)
{
    height_hint = std::max(MIN_THUMB_HEIGHT, h);
    apply_fixed_size();
    if (drawn_as_wanted())
        return;
    if (isVisible() && visibleRegion().isEmpty()) {
        draw_when_shown = true;
        return;
    }
    update_image_display();
}

bool ThumbnailWidget::drawn_as_wanted() const
{
    if (drawn_height != height_hint)
        return false;
    const QImage source = image.source();
    return !source.isNull() && source.cacheKey() == drawn_source;
}

void ThumbnailWidget::paintEvent(QPaintEvent *event)
{
    if (draw_when_shown)
        update_image_display();
    QWidget::paintEvent(event);
}

void ThumbnailWidget::set_selected(bool selected)
{
    // Setting a style sheet repolishes even when it is unchanged; a highlight pass touches
    // every thumbnail.
    const QString &wanted = selected ? THUMB_STYLE_SELECTED : THUMB_STYLE_NORMAL;
    if (styleSheet() != wanted)
        setStyleSheet(wanted);
}

void ThumbnailWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked(number);
    else if (event->button() == Qt::RightButton)
        Q_EMIT right_clicked(number);
}

void ThumbnailWidget::apply_fixed_size()
{
    setFixedSize(thumbnail_widget_size(height_hint));
}
