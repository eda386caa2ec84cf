#include "main_window.h"

#include "app/copyable_label.h"
#include "app/styles.h"
#include "capture/recording_session.h"
#include "core/constants.h"
#include "editing/bulk_edit.h"
#include "editing/paint_edit.h"
#include "editing/prompts.h"
#include "editing/record_deletion.h"
#include "editing/record_menus.h"
#include "platform/facilities.h"
#include "platform/platform_error.h"
#include "records/record_geometry.h"
#include "records/record_list_model.h"
#include "records/record_store.h"
#include "records/records_panel.h"
#include "records/thumbnail_strip.h"
#include "reports/report_export.h"
#include "settings/config_keys.h"
#include "settings/configuration.h"
#include "settings/settings_dialog.h"
#include "settings/window_geometry.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QWindow>
#include <functional>

namespace {

// Runs once, when the window it watches is first shown.
class FirstShow : public QObject
{
public:
    FirstShow(std::function<void()> shown, QObject *parent)
        : QObject(parent), shown(std::move(shown))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            parent()->removeEventFilter(this);
            shown();
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> shown;
};

} // namespace

MainWindow::MainWindow(Configuration &configuration, RecordStore &store, RecordingSession &session,
                       const Facilities &facilities, Prompts *prompts)
    : QMainWindow(nullptr), configuration(configuration), store(store), session(session),
      facilities(facilities)
{
    setWindowTitle(PROGRAM_TITLE + QStringLiteral("    ") + VERSION);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    init_ui();
    if (!prompts) {
        own_prompts = std::make_unique<Prompts>(this);
        prompts = own_prompts.get();
    }
    this->prompts = prompts;
    connect_editing(*prompts);
    load_geometry_and_sash();
    connect(btn_toggle, &QPushButton::clicked, this, &MainWindow::toggle_capture);
    connect(btn_settings, &QPushButton::clicked, this, &MainWindow::open_settings);
    connect(btn_install_extension, &QPushButton::clicked, this, &MainWindow::install_extension);
    connect(splitter, &QSplitter::splitterMoved, this, &MainWindow::on_splitter_moved);
    connect(&session, &RecordingSession::recording_changed, this,
            &MainWindow::show_recording_state);
    connect(&session, &RecordingSession::status_message, this, &MainWindow::set_status_message);
    // The restore ends when its last image has been decoded, after restore_history returned.
    connect(&store, &RecordStore::restore_finished, this, [this](int restored) {
        if (restored > 0)
            set_start_message(RESTORE_DONE_MESSAGE);
        show_desktop_need();
    });
    show_desktop_need();
}

// The edits that run on afterwards end before the store's views go.
MainWindow::~MainWindow() = default;

void MainWindow::connect_editing(Prompts &prompts)
{
    const auto recording = [this] { return session.is_recording(); };
    menus = new RecordMenus(recording, this);
    deletion = std::make_unique<RecordDeletion>(store, prompts, recording);
    bulk_edit = std::make_unique<BulkEdit>(store, prompts, this);
    paint = std::make_unique<PaintEdit>(store, prompts, facilities, recording);
    reports = new ReportExport(store, facilities, this);
    connect(panel, &RecordsPanel::list_menu_requested, menus, &RecordMenus::show_list_context_menu);
    connect(panel, &RecordsPanel::viewer_menu_requested, menus,
            &RecordMenus::show_main_image_context_menu);
    connect(thumb_strip, &ThumbnailStrip::right_clicked, menus,
            &RecordMenus::show_thumb_context_menu_at_seq);
    connect(menus, &RecordMenus::paint_requested, paint.get(), &PaintEdit::edit_image_with_paint);
    connect(menus, &RecordMenus::html_requested, reports, &ReportExport::create_html);
    connect(menus, &RecordMenus::word_requested, reports, &ReportExport::create_docx);
    connect(menus, &RecordMenus::pdf_requested, reports, &ReportExport::create_pdf);
    connect(menus, &RecordMenus::markdown_requested, reports, &ReportExport::create_markdown);
    connect(menus, &RecordMenus::bulk_edit_requested, this,
            [this] { bulk_edit->open_bulk_edit_window(panel->current_number()); });
    connect(menus, &RecordMenus::delete_requested, deletion.get(), &RecordDeletion::delete_record);
    connect(menus, &RecordMenus::folder_requested, this, [this] {
        const QString folder = QDir::toNativeSeparators(QDir::currentPath());
        open_with_desktop(QDir::currentPath(),
                          QStringLiteral("フォルダを開きました: %1").arg(folder),
                          QStringLiteral("フォルダを開けませんでした: %1").arg(folder));
    });
    // The keys do what the menus do, and are refused as they are while recording.
    connect(panel, &RecordsPanel::delete_pressed, deletion.get(), &RecordDeletion::delete_record);
    connect(thumb_strip, &ThumbnailStrip::delete_pressed, this,
            [this](qint64 number) { deletion->delete_record({number}); });
    connect(panel, &RecordsPanel::open_requested, this, &MainWindow::open_record_picture);
    connect(panel, &RecordsPanel::caption_edit_requested, this, [this](qint64 number) {
        if (!session.is_recording())
            bulk_edit->open_bulk_edit_window(number);
    });
    connect(deletion.get(), &RecordDeletion::status_message, this, &MainWindow::set_status_message);
    connect(bulk_edit.get(), &BulkEdit::status_message, this, &MainWindow::set_status_message);
    connect(paint.get(), &PaintEdit::status_message, this, &MainWindow::set_status_message);
    connect(paint.get(), &PaintEdit::running_changed, this,
            [this](bool running) { stay_on_top(!running); });
    connect(reports, &ReportExport::status_message, this, &MainWindow::set_status_message);
}

QString MainWindow::status_text() const
{
    return lbl_status_text->text();
}

void MainWindow::set_status_message(const QString &text)
{
    lbl_status_text->setText(text);
}

void MainWindow::restore_history()
{
    if (const std::optional<QString> status = store.restore(facilities.has_image_library))
        set_start_message(*status);
    // What the desktop lacks matters more than how the restore went.
    show_desktop_need();
}

void MainWindow::show_records_folder(const QString &folder)
{
    records_folder = QDir::toNativeSeparators(folder);
    set_status_message(QStringLiteral("記録フォルダ: %1").arg(records_folder));
}

void MainWindow::set_start_message(const QString &text)
{
    set_status_message(records_folder.isEmpty()
                           ? text
                           : QStringLiteral("%1（記録フォルダ: %2）").arg(text, records_folder));
}

void MainWindow::open_record_picture(qint64 number)
{
    const Record *record = store.find(number);
    if (!record || record->image_file.isEmpty())
        return;
    const QString seq = sequence_string(number);
    open_with_desktop(QFileInfo(record->image_file).absoluteFilePath(),
                      QStringLiteral("No.%1 の画像を開きました。").arg(seq),
                      QStringLiteral("No.%1 の画像を開けませんでした").arg(seq));
}

void MainWindow::open_with_desktop(const QString &path, const QString &opened,
                                   const QString &failed)
{
    facilities.file_opener->open(path, [self = QPointer<MainWindow>(this), opened,
                                        failed](OpenOutcome outcome, const QString &message) {
        if (!self)
            return;
        self->set_status_message(outcome == OpenOutcome::Opened
                                     ? opened
                                     : QStringLiteral("%1: %2").arg(failed, message));
    });
}

void MainWindow::stay_on_top(bool on)
{
    // setWindowFlags would hide the window and make it again; the native window's flags change
    // only the window manager's state of the window as it is.
    overrideWindowFlags(on ? windowFlags() | Qt::WindowStaysOnTopHint
                           : windowFlags() & ~Qt::WindowStaysOnTopHint);
    if (QWindow *native = windowHandle())
        native->setFlags(windowFlags());
}

void MainWindow::toggle_capture()
{
    // Set before every start: the native window exists by now.
    session.set_own_window(winId());
    session.toggle_capture();
    // Recording on where nothing can be recorded: the reason again, with what helps.
    if (session.is_recording())
        show_desktop_need();
}

void MainWindow::show_desktop_need()
{
    switch (facilities.desktop_setup->need()) {
    case DesktopSetup::Need::ShellExtension:
        set_status_message(
            QStringLiteral("GNOME (Wayland) で記録するには専用の拡張機能が必要です。"
                           "[拡張機能を入れる] で入れると、次回のログインから有効になります。"));
        btn_install_extension->show();
        break;
    case DesktopSetup::Need::X11OrGnome:
        set_status_message(QStringLiteral("このデスクトップ (Wayland) では記録できません。"
                                          "記録には X11 セッションか GNOME が必要です。"));
        break;
    case DesktopSetup::Need::Nothing:
        break;
    }
}

void MainWindow::install_extension()
{
    try {
        set_status_message(facilities.desktop_setup->install_extension());
        btn_install_extension->hide();
    } catch (const std::exception &e) {
        set_status_message(QStringLiteral("拡張機能を入れられませんでした: %1").arg(error_text(e)));
    }
}

void MainWindow::show_recording_state(bool recording)
{
    btn_toggle->setText(recording ? QStringLiteral("停止") : QStringLiteral("開始"));
    btn_toggle->setStyleSheet(recording ? styles::TOGGLE_RED : styles::TOGGLE_GREEN);
    btn_settings->setEnabled(!recording);
    btn_settings->setToolTip(
        recording ? QStringLiteral("記録中は設定を変更できません。停止してから開いてください。")
                  : QString());
    lbl_global_status->setText(recording
                                   ? QStringLiteral("【動作中】操作を記録中...")
                                   : QStringLiteral("【停止中】[開始]ボタンを押してください"));
    lbl_global_status->setStyleSheet(recording ? styles::GLOBAL_STATUS_RECORDING
                                               : styles::GLOBAL_STATUS_STOPPED);
    lbl_status_state->setText(recording ? QStringLiteral(" ⏺ 記録中 ")
                                        : QStringLiteral(" ⏸ 停止中 "));
    lbl_status_state->setStyleSheet(recording ? styles::STATUS_STATE_RECORDING
                                              : styles::STATUS_STATE_STOPPED);
}

void MainWindow::open_settings()
{
    SettingsDialog dialog(configuration, this);
    if (!prompts->run(dialog))
        return;
    set_status_message(QStringLiteral("設定を保存し、反映しました。"));
    adjust_thumbnails_by_sash();
}

void MainWindow::adjust_thumbnails_by_sash()
{
    thumb_strip->adjust_thumbnails_by_sash();
}

void MainWindow::on_splitter_moved(int, int)
{
    adjust_thumbnails_by_sash();
    panel->on_splitter_moved();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    adjust_thumbnails_by_sash();
}

void MainWindow::load_geometry_and_sash()
{
    const ConfigMap &config = configuration.current_config;
    if (const std::optional<QRect> rect =
            parse_win_geometry(config.text(config_key::WIN_GEOMETRY))) {
        // A hand-edited size can ask for a window of gigabytes, or a place off every screen.
        QList<QRect> screens;
        for (const QScreen *screen : QGuiApplication::screens())
            screens.append(screen->availableGeometry());
        setGeometry(fit_to_screens(*rect, screens));
    }

    // Neither pane may vanish for good: the upper one keeps room for its controls, the strip
    // room for thumbnails of the smallest height.
    const int sash = parse_sash_pos(config.text(config_key::SASH_POS));
    // The stored size is the upper pane's own height, so the sizes are given against the
    // splitter's room once the layout has placed the splitter: sizes that add up to more than that
    // room are scaled down by the splitter, and the divider would creep up by the status bar's
    // share at every start. Given again when the window first shows, with the splitter's final
    // height.
    const auto apply_sash = [this, sash] {
        layout()->activate();
        const int smallest_strip = thumb_strip->chrome_height() + STRIP_ROW_MARGINS +
                                   THUMB_EXTRA_HEIGHT + MIN_THUMB_HEIGHT;
        // The panes share the splitter's height less its handle, whose borders in the style
        // sheet make it 2 px taller than the handle width.
        const int room =
            splitter->contentsRect().height() - splitter->handle(1)->sizeHint().height();
        splitter->setSizes(
            fit_sash(sash, room, splitter->widget(0)->minimumSizeHint().height(), smallest_strip));
    };
    apply_sash();
    installEventFilter(new FirstShow(apply_sash, this));
    QTimer::singleShot(100, this, &MainWindow::adjust_thumbnails_by_sash);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    session.shutdown();

    ConfigMap &config = configuration.current_config;
    // The client area's place, not the frame's: setGeometry puts the client area there, so the
    // window comes back where it was instead of moving by its frame at every start.
    const QRect client = geometry();
    config.set(config_key::WIN_GEOMETRY,
               format_win_geometry(client.width(), client.height(), client.x(), client.y()));
    config.set(config_key::SASH_POS, QString::number(splitter->sizes().value(0)));
    save_configuration(configuration);

    QCoreApplication::quit();
    event->accept();
}
