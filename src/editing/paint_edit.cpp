#include "paint_edit.h"

#include "editing/paint_process_thread.h"
#include "editing/prompts.h"
#include "platform/facilities.h"
#include "records/record_store.h"

PaintEdit::PaintEdit(RecordStore &store, Prompts &prompts, const Facilities &facilities,
                     std::function<bool()> is_recording, QObject *parent)
    : QObject(parent), store(store), prompts(prompts), facilities(facilities),
      is_recording(std::move(is_recording))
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

void PaintEdit::edit_image_with_paint(qint64 number)
{
    if (is_recording())
        return;
    const std::optional<QString> path = store.find_image_file(number);
    if (!path) {
        prompts.critical(QStringLiteral("エラー"),
                         QStringLiteral("画像ファイルが見つかりません。"));
        return;
    }
    store.begin_retouch(number);
    Q_EMIT status_message(
        QStringLiteral("No.%1 をペイントで編集中...").arg(sequence_string(number)));

    auto *thread = new PaintProcessThread(number, *path, *facilities.paint_program,
                                          facilities.has_image_library);
    last_thread = thread;
    connect(thread, &PaintProcessThread::finished_signal, this,
            [this, edited = *path](qint64 edited_number, const QImage &image) {
                on_paint_process_finished(edited_number, image, edited);
            });
    connect(thread, &PaintProcessThread::error_signal, this, &PaintEdit::on_paint_process_error);
    // Released once its thread has ended; finished comes while it still winds down.
    connect(thread, &QThread::finished, this, [this, thread] {
        threads.removeOne(thread);
        if (last_thread == thread)
            last_thread = nullptr;
        thread->wait();
        thread->deleteLater();
        if (threads.isEmpty())
            Q_EMIT running_changed(false);
    });
    threads.append(thread);
    if (threads.size() == 1)
        Q_EMIT running_changed(true);
    thread->start();
}

void PaintEdit::on_paint_process_finished(qint64 number, const QImage &image, const QString &path)
{
    store.retouch(number, image, path);
    Q_EMIT status_message(
        QStringLiteral("No.%1 の画像編集を正常に反映しました。").arg(sequence_string(number)));
}

void PaintEdit::on_paint_process_error(const QString &err_msg)
{
    Q_EMIT status_message(QStringLiteral("ペイント起動エラー: %1").arg(err_msg));
    prompts.critical(QStringLiteral("ペイントエラー"),
                     QStringLiteral("ペイントの起動に失敗しました:\n%1").arg(err_msg));
}
