#include "app/copyable_label.h"
#include "app/styles.h"
#include "main_window.h"
#include "platform/facilities.h"
#include "records/record_list_model.h"
#include "records/record_store.h"
#include "records/records_panel.h"
#include "records/thumbnail_strip.h"
#include "settings/configuration.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

void MainWindow::init_ui()
{
    splitter = new QSplitter(Qt::Vertical);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setHandleWidth(5);
    splitter->setStyleSheet(styles::SPLITTER);
    setCentralWidget(splitter);

    auto *upper_pane = new QWidget;
    auto *upper_layout = new QVBoxLayout(upper_pane);
    upper_layout->setContentsMargins(10, 10, 10, 10);

    auto *top_bar = new QHBoxLayout;
    lbl_global_status = new QLabel(QStringLiteral("【停止中】[開始]ボタンを押してください"));
    lbl_global_status->setObjectName(QStringLiteral("lbl_global_status"));
    lbl_global_status->setStyleSheet(styles::GLOBAL_STATUS_STOPPED);
    top_bar->addWidget(lbl_global_status, 1);
    btn_toggle = new QPushButton(QStringLiteral("開始"));
    btn_toggle->setObjectName(QStringLiteral("btn_toggle"));
    btn_toggle->setFixedSize(90, 32);
    btn_toggle->setStyleSheet(styles::TOGGLE_GREEN);
    top_bar->addWidget(btn_toggle);
    btn_settings = new QPushButton(QStringLiteral("設定"));
    btn_settings->setObjectName(QStringLiteral("btn_settings"));
    btn_settings->setFixedSize(90, 32);
    btn_settings->setStyleSheet(styles::SETTINGS_BUTTON);
    top_bar->addWidget(btn_settings);
    upper_layout->addLayout(top_bar);

    record_model = new RecordListModel(store, this);
    panel = new RecordsPanel(store, *record_model, facilities.has_image_library);
    upper_layout->addWidget(panel);
    splitter->addWidget(upper_pane);
    thumb_strip = new ThumbnailStrip(*record_model, configuration.current_config,
                                     facilities.has_image_library);
    splitter->addWidget(thumb_strip);
    // The strip and the viewer show the same current record; a thumbnail's click makes it so.
    connect(panel, &RecordsPanel::current_changed, thumb_strip,
            &ThumbnailStrip::update_thumbnail_highlight);
    connect(thumb_strip, &ThumbnailStrip::clicked, panel, &RecordsPanel::update_main_display);
    connect(&store, &RecordStore::retouch_started, thumb_strip, &ThumbnailStrip::show_locked);

    lbl_status_text = new CopyableLabel(QStringLiteral("システム待機中..."));
    lbl_status_text->setObjectName(QStringLiteral("lbl_status_text"));
    lbl_status_text->setStyleSheet(styles::STATUS_TEXT);
    statusBar()->addWidget(lbl_status_text, 1);
    btn_install_extension = new QPushButton(QStringLiteral("拡張機能を入れる"));
    btn_install_extension->setObjectName(QStringLiteral("btn_install_extension"));
    btn_install_extension->setToolTip(QStringLiteral(
        "GNOME Shell に記録用の拡張機能を入れて有効にします (次回のログインから働きます)"));
    btn_install_extension->hide();
    statusBar()->addPermanentWidget(btn_install_extension);
    lbl_status_state = new QLabel(QStringLiteral(" ⏸ 停止中 "));
    lbl_status_state->setObjectName(QStringLiteral("lbl_status_state"));
    lbl_status_state->setStyleSheet(styles::STATUS_STATE_INITIAL);
    statusBar()->addPermanentWidget(lbl_status_state);
}
