#include "image_viewer.h"

#include "core/diagnostics.h"
#include "records/draggable_image_label.h"
#include "records/image_rendering.h"
#include "records/record_geometry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString IMAGE_SCROLL_AREA_STYLE =
    QStringLiteral("background-color: #f0f0f0; border: 1px solid #ccc; border-radius: 3px;");

} // namespace

ImageViewer::ImageViewer(bool has_image_library, QWidget *parent)
    : QWidget(parent), has_image_library(has_image_library)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(5);
    column->setContentsMargins(0, 0, 0, 0);
    lbl_img_title = new QLabel(QStringLiteral(" 記録された画像 (左ドラッグで移動可能) "));
    column->addWidget(lbl_img_title, 0);

    image_scroll_area = new QScrollArea;
    image_scroll_area->setObjectName(QStringLiteral("image_scroll_area"));
    image_scroll_area->setWidgetResizable(true);
    image_scroll_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    image_scroll_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    image_scroll_area->setMinimumSize(150, 150);
    image_scroll_area->setStyleSheet(IMAGE_SCROLL_AREA_STYLE);
    image_scroll_area->setAlignment(Qt::AlignCenter);
    lbl_image = new DraggableImageLabel(image_scroll_area);
    lbl_image->setObjectName(QStringLiteral("lbl_image"));
    lbl_image->setAlignment(Qt::AlignCenter);
    lbl_image->setWordWrap(true);
    lbl_image->setText(QStringLiteral("ここに操作時の領域画像が表示されます"));
    lbl_image->setContextMenuPolicy(Qt::CustomContextMenu);
    image_scroll_area->setWidget(lbl_image);
    column->addWidget(image_scroll_area, 1);

    auto *zoom_bar = new QHBoxLayout;
    zoom_bar->addWidget(new QLabel(QStringLiteral("ズーム:")));
    zoom_slider = new QSlider(Qt::Horizontal);
    zoom_slider->setObjectName(QStringLiteral("zoom_slider"));
    zoom_slider->setRange(50, 400);
    zoom_slider->setValue(100);
    zoom_slider->setSingleStep(10);
    connect(zoom_slider, &QSlider::valueChanged, this, &ImageViewer::on_zoom_changed);
    zoom_bar->addWidget(zoom_slider);
    lbl_zoom_val = new QLabel(QStringLiteral("100%"));
    lbl_zoom_val->setObjectName(QStringLiteral("lbl_zoom_val"));
    lbl_zoom_val->setFixedWidth(40);
    lbl_zoom_val->setAlignment(Qt::AlignRight);
    zoom_bar->addWidget(lbl_zoom_val);
    column->addLayout(zoom_bar, 0);
}

void ImageViewer::show_image(const QImage &image, std::optional<QPoint> focus)
{
    current_raw_image = image;
    // A click beside the picture (a capture cut at the screen's edge) still opens the view
    // nearest to it.
    current_focus = focus ? QPointF(*focus) + QPointF(0.5, 0.5)
                          : QPointF(image.width() / 2.0, image.height() / 2.0);
    redraw_main_image();
    scroll_to_focus();
    // The scroll bars take the label's new size when the scroll area next lays it out; the
    // previous record's drag is forgotten then too.
    QTimer::singleShot(0, this, [this, shown = current_raw_image] {
        if (shown.cacheKey() == current_raw_image.cacheKey())
            scroll_to_focus();
    });
}

void ImageViewer::scroll_to_focus()
{
    const double scale = current_zoom / lbl_image->devicePixelRatioF();
    const QSize view = image_scroll_area->viewport()->size();
    image_scroll_area->horizontalScrollBar()->setValue(
        int(current_focus.x() * scale - view.width() / 2.0));
    image_scroll_area->verticalScrollBar()->setValue(
        int(current_focus.y() * scale - view.height() / 2.0));
}

void ImageViewer::show_text(const QString &text)
{
    current_raw_image = QImage();
    lbl_image->clear();
    lbl_image->setText(text);
}

void ImageViewer::on_zoom_changed(int value)
{
    current_zoom = value / 100.0;
    lbl_zoom_val->setText(QStringLiteral("%1%").arg(value));
    if (!current_raw_image.isNull())
        redraw_main_image();
}

void ImageViewer::redraw_main_image()
{
    if (current_raw_image.isNull())
        return;
    // The zoom counts image pixels per screen pixel: at 100 % a record shows one image pixel
    // per device pixel, sharp on a scaled display too.
    const QSize device = zoomed_size(current_raw_image.size(), current_zoom);
    const qreal ratio = lbl_image->devicePixelRatioF();
    const RenderedPixmap rendered =
        render_scaled_pixmap(current_raw_image, device, has_image_library, ratio);
    if (!rendered.error.isEmpty()) {
        print_diagnostic(QStringLiteral("画像描画エラー"), rendered.error);
        return;
    }
    // The fixed size, not the pixmap, is what gives the scroll area its scroll bars.
    lbl_image->setFixedSize(logical_size(device, ratio));
    lbl_image->setPixmap(rendered.pixmap);
}
