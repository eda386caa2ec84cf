#include "main_window.h"

#include "app/copyable_label.h"
#include "app/styles.h"
#include "records/draggable_image_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

void MainWindow::init_ui()
{
    splitter = new QSplitter(Qt::Vertical);
    splitter->setHandleWidth(5);
    splitter->setStyleSheet(styles::SPLITTER);
    setCentralWidget(splitter);

    auto *upper_pane = new QWidget;
    auto *upper_layout = new QVBoxLayout(upper_pane);
    upper_layout->setContentsMargins(10, 10, 10, 10);

    auto *top_bar = new QHBoxLayout;
    lbl_global_status = new QLabel(QStringLiteral("【停止中】[開始]ボタンを押してください"));
    lbl_global_status->setStyleSheet(styles::GLOBAL_STATUS_STOPPED);
    top_bar->addWidget(lbl_global_status, 1);
    btn_toggle = new QPushButton(QStringLiteral("開始"));
    btn_toggle->setFixedSize(90, 32);
    btn_toggle->setStyleSheet(styles::TOGGLE_GREEN);
    top_bar->addWidget(btn_toggle);
    btn_settings = new QPushButton(QStringLiteral("設定"));
    btn_settings->setFixedSize(90, 32);
    btn_settings->setStyleSheet(styles::SETTINGS_BUTTON);
    top_bar->addWidget(btn_settings);
    upper_layout->addLayout(top_bar);

    auto *centre_row = new QHBoxLayout;

    auto *preview_column = new QVBoxLayout;
    preview_column->setSpacing(5);
    preview_column->setContentsMargins(0, 0, 0, 0);
    lbl_img_title = new QLabel(QStringLiteral(" 記録された画像 (左ドラッグで移動可能) "));
    preview_column->addWidget(lbl_img_title, 0);
    image_scroll_area = new QScrollArea;
    image_scroll_area->setWidgetResizable(true);
    image_scroll_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    image_scroll_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    image_scroll_area->setMinimumSize(150, 150);
    image_scroll_area->setStyleSheet(styles::IMAGE_SCROLL_AREA);
    lbl_image = new DraggableImageLabel(image_scroll_area);
    lbl_image->setAlignment(Qt::AlignCenter);
    lbl_image->setWordWrap(true);
    lbl_image->setText(QStringLiteral("ここに操作時の領域画像が表示されます"));
    lbl_image->setContextMenuPolicy(Qt::CustomContextMenu);
    image_scroll_area->setWidget(lbl_image);
    preview_column->addWidget(image_scroll_area, 1);

    auto *zoom_bar = new QHBoxLayout;
    zoom_bar->addWidget(new QLabel(QStringLiteral("ズーム:")));
    zoom_slider = new QSlider(Qt::Horizontal);
    zoom_slider->setRange(50, 400);
    zoom_slider->setValue(100);
    zoom_slider->setSingleStep(10);
    connect(zoom_slider, &QSlider::valueChanged, this, &MainWindow::on_zoom_changed);
    zoom_bar->addWidget(zoom_slider);
    lbl_zoom_val = new QLabel(QStringLiteral("100%"));
    lbl_zoom_val->setFixedWidth(40);
    lbl_zoom_val->setAlignment(Qt::AlignRight);
    zoom_bar->addWidget(lbl_zoom_val);
    preview_column->addLayout(zoom_bar, 0);
    centre_row->addLayout(preview_column);

    auto *list_column = new QVBoxLayout;
    list_column->addWidget(new QLabel(QStringLiteral(" 取得文言履歴 (最新が上) ")));
    list_widget = new QListWidget;
    list_widget->setStyleSheet(styles::LIST_WIDGET);
    list_widget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_widget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_widget, &QListWidget::itemSelectionChanged, this, &MainWindow::on_list_select);
    list_column->addWidget(list_widget);
    centre_row->addLayout(list_column);

    upper_layout->addLayout(centre_row);
    splitter->addWidget(upper_pane);

    thumb_container = new QWidget;
    auto *thumb_pane_layout = new QVBoxLayout(thumb_container);
    lbl_thumb_header = new QLabel(QStringLiteral(" 履歴サムネイル (左側が最新) "));
    thumb_pane_layout->addWidget(lbl_thumb_header);
    scroll_area = new QScrollArea;
    scroll_area->setWidgetResizable(true);
    scroll_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_area_widget = new QWidget;
    thumb_layout = new QHBoxLayout(scroll_area_widget);
    thumb_layout->setContentsMargins(5, 5, 5, 5);
    thumb_layout->setSpacing(8);
    thumb_layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    scroll_area->setWidget(scroll_area_widget);
    thumb_pane_layout->addWidget(scroll_area);
    splitter->addWidget(thumb_container);

    lbl_status_text = new CopyableLabel(QStringLiteral("システム待機中..."));
    lbl_status_text->setStyleSheet(styles::STATUS_TEXT);
    statusBar()->addWidget(lbl_status_text, 1);
    lbl_status_state = new QLabel(QStringLiteral(" ⏸ 停止中 "));
    lbl_status_state->setStyleSheet(styles::STATUS_STATE_INITIAL);
    statusBar()->addPermanentWidget(lbl_status_state);
}
