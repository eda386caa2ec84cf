#include "paint_edit.h"

#include "editing/paint_process_thread.h"
#include "editing/prompts.h"
#include "platform/facilities.h"
#include "records/image_viewer.h"
#include "records/record_format.h"
#include "records/record_store.h"
#include "records/records_panel.h"
#include "records/thumbnail_strip.h"
#include "records/thumbnail_widget.h"
#include "settings/config_keys.h"
#include "settings/config_store.h"

PaintEdit::PaintEdit(RecordStore &store, RecordsPanel &panel, Prompts &prompts,
                     const ConfigMap &config, const Facilities &facilities,
                     std::function<bool()> is_recording, QObject *parent)
    : QObject(parent), store(store), panel(panel), prompts(prompts), config(config),
      facilities(facilities), is_recording(std::move(is_recording))
{
}

PaintEdit::~PaintEdit()
{
    // Closing the program does not close the paint program: the user's unsaved work stays.
    for (PaintProcessThread *thread : std::as_const(threads)) {
        thread->disconnect(this);
        thread->abandon();
        thread->wait();
        delete thread;
    }
}

void PaintEdit::edit_image_with_paint(const QString &seq_str, const QString &history_line)
{
    if (is_recording())
        return;
    const std::optional<QString> path = get_image_path_by_seq(seq_str, store.folder());
    if (!path) {
        prompts.critical(QStringLiteral("エラー"),
                         QStringLiteral("画像ファイルが見つかりません。"));
        return;
    }
    panel.viewer()->show_text(QStringLiteral("ペイント編集中..."));
    if (store.find(seq_str))
        panel.strip()->show_text(seq_str, QStringLiteral("ロック中"));
    Q_EMIT status_message(QStringLiteral("No.%1 をペイントで編集中...").arg(seq_str));

    auto *thread = new PaintProcessThread(seq_str, *path, history_line, *facilities.paint_program,
                                          facilities.has_image_library);
    last_thread = thread;
    connect(thread, &PaintProcessThread::finished_signal, this,
            [this, edited = *path](const QString &seq, const QImage &image, const QString &line) {
                on_paint_process_finished(seq, image, line, edited);
            });
    connect(thread, &PaintProcessThread::error_signal, this, &PaintEdit::on_paint_process_error);
    // Released once its thread has ended; finished comes while it still winds down.
    connect(thread, &QThread::finished, this, [this, thread] {
        threads.removeOne(thread);
        if (last_thread == thread)
            last_thread = nullptr;
        thread->wait();
        thread->deleteLater();
    });
    threads.append(thread);
    thread->start();
}

void PaintEdit::on_paint_process_finished(const QString &seq_str, const QImage &image,
                                          const QString &history_line, const QString &path)
{
    panel.update_main_display(image, history_line);
    if (store.find(seq_str)) {
        store.replace_image(seq_str, image, path);
        if (ThumbnailWidget *thumb = panel.strip()->thumbnail(seq_str))
            thumb->set_height(int(config.number(config_key::THUMB_HEIGHT, 60)));
    }
    Q_EMIT status_message(QStringLiteral("No.%1 の画像編集を正常に反映しました。").arg(seq_str));
}

void PaintEdit::on_paint_process_error(const QString &err_msg)
{
    Q_EMIT status_message(QStringLiteral("ペイント起動エラー: %1").arg(err_msg));
    prompts.critical(QStringLiteral("ペイントエラー"),
                     QStringLiteral("ペイントの起動に失敗しました:\n%1").arg(err_msg));
}
