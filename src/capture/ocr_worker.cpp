#include "ocr_worker.h"

#include "capture/caption.h"
#include "capture/capture_geometry.h"
#include "capture/cursor_compositor.h"
#include "capture/lanczos.h"
#include "capture/ocr_caption.h"
#include "capture/ocr_engines.h"
#include "capture/ocr_image.h"
#include "capture/png_writer.h"
#include "capture/uia_probe.h"
#include "core/diagnostics.h"
#include "platform/facilities.h"
#include "platform/platform_error.h"
#include "records/record_store.h"

#include <QDateTime>

namespace {

// A failure that ends the pipeline and takes the failure path.
[[noreturn]] void fail(const QString &message)
{
    throw PlatformError(message);
}

} // namespace

OcrWorker::OcrWorker(const CaptureContext &context, qint64 number, const CaptureRequest &request,
                     const QList<FramePlacement> &frames)
    : context(context), facilities(this->context.facilities), screenshot(request.screenshot),
      screen_size(request.screen_size.isEmpty() ? request.screenshot.size() : request.screen_size),
      offset(request.offset), start_x(request.start_x), start_y(request.start_y),
      end_x(request.end_x), end_y(request.end_y), click_x(request.click_x),
      click_y(request.click_y), op_type(request.op_type), settings(request.settings),
      press_caption(request.press_caption), record_number(number), seq_str(sequence_string(number)),
      frames(frames)
{
}

void OcrWorker::run()
{
    if (screenshot.isNull())
        return;
    try {
        capture();
    } catch (const std::exception &e) {
        const QString error = error_text(e);
        print_diagnostic(QStringLiteral("OcrWorker 致命的エラー"), error);
        report_failure(error);
    } catch (...) {
        const QString error = QStringLiteral("不明なエラー");
        print_diagnostic(QStringLiteral("OcrWorker 致命的エラー"), error);
        report_failure(error);
    }
}

void OcrWorker::capture()
{
    Q_EMIT status_signal(QStringLiteral("No.%1 処理中...").arg(seq_str));
    const QRect box = clamp_capture_rect({start_x, start_y, end_x, end_y}, screen_size);
    // Only a rectangle wholly right of or below the image leaves nothing to crop.
    if (box.isEmpty())
        fail(QStringLiteral("キャプチャ範囲が画像の外にあります"));
    // A crop of the whole image is the image itself: QImage shares it until one side writes.
    const QRect part = box.translated(-offset);
    QImage crop = part == screenshot.rect() ? screenshot : screenshot.copy(part);
    if (crop.isNull())
        fail(QStringLiteral("画像を切り抜けません"));
    repair_frame(crop, box);
    if (settings.capture_cursor)
        crop = draw_cursor_on_image(crop, click_x, click_y, box.x(), box.y(),
                                    *facilities.cursor_source);
    // From here on a failed record shows what it captured; the whole screenshot would cost
    // megabytes for every failure of a burst on a full disk.
    result_image = crop;

    char uia = settings.use_uia ? 'x' : '-';
    char ocr = settings.use_ocr ? 'x' : '-';
    const QString text = read_caption(crop, settings.read_all_in_border, uia, ocr);
    Record record = record_of(clean_caption(text, click_x, click_y, settings.remove_spaces));
    record.time_stamp = QDateTime::currentDateTime();
    record.click = QPoint(click_x, click_y) - box.topLeft();

    // A record is whole only with its image and its line on disk; one without either would
    // look normal in the window and be gone at the next start, so it is shown as failed.
    QString error;
    std::optional<QByteArray> png = encode_png(crop, &error);
    std::optional<CommitFailure> failure =
        png ? context.store.commit({record, crop, std::move(*png)})
            : CommitFailure{CommitFailure::Stage::Image, error};
    if (failure) {
        switch (failure->stage) {
        case CommitFailure::Stage::Folder:
            fail(failure->error);
        case CommitFailure::Stage::Image:
            print_diagnostic(QStringLiteral("画像保存エラー"), failure->error);
            report_failure(QStringLiteral("画像保存エラー: %1").arg(failure->error));
            return;
        case CommitFailure::Stage::Line:
            // The image is whole and stays: the next start shows it with the placeholder
            // operation.
            print_diagnostic(QStringLiteral("履歴ファイル追記エラー"), failure->error);
            report_failure(QStringLiteral("履歴ファイル追記エラー: %1").arg(failure->error));
            return;
        }
    }
    Q_EMIT finished_signal(record_number, status_tag(uia, ocr));
}

Record OcrWorker::record_of(const QString &caption) const
{
    Record record;
    record.number = record_number;
    record.operation = op_type;
    record.caption = caption;
    return record;
}

// The grab shows every mapped window, the frame overlay included. Its ring lies outside the box
// of a click at the pointer, but a click right after a move can find it, or pixels it left
// behind, inside: those pixels are taken again once the windows beneath have repainted.
void OcrWorker::repair_frame(QImage &crop, const QRect &box)
{
    if (frames.isEmpty() || !facilities.screen_grabber->available())
        return;
    const QPoint origin = facilities.screen_grabber->image_origin();
    const QList<QPoint> stale = frame_pixels_in_crop(crop, box.topLeft() + origin, frames);
    if (stale.isEmpty())
        return;
    QThread::msleep(FRAME_REPAINT_WAIT_MS);
    try {
        const QImage fresh = facilities.screen_grabber->grab_all();
        if (fresh.size() == screen_size)
            repair_frame_pixels(crop, fresh.copy(box), stale, frames);
    } catch (const std::exception &) {
        // Without a second grab the capture keeps the frame's pixels.
    }
}

// UI Automation first, then the OCR engines; uia and ocr become 'o' for the reader that gave the
// text. Each reader's failure is reported on its own and the next one goes on.
QString OcrWorker::read_caption(const QImage &crop, bool read_all, char &uia, char &ocr)
{
    QString text;
    if (uia != '-') {
        try {
            const std::optional<QString> found = accessibility_caption();
            if (found && !trim_text(*found).isEmpty()) {
                text = trim_text(*found);
                uia = 'o';
            }
        } catch (const std::exception &e) {
            print_diagnostic(QStringLiteral("UIA取得失敗"), error_text(e));
        }
    }
    if (text.isEmpty() && ocr != '-') {
        // The strip is read without the frame, and only the text at the click is taken from it.
        const OcrStrip strip =
            read_all ? OcrStrip()
                     : ocr_strip(screenshot, click_x - offset.x(), click_y - offset.y(),
                                 offset + (facilities.screen_grabber->available()
                                               ? facilities.screen_grabber->image_origin()
                                               : QPoint()),
                                 frames);
        const QImage image = read_all ? whole_frame_ocr_image(crop) : strip.image;
        if (image.isNull())
            fail(QStringLiteral("OCR 用の画像を用意できません"));
        dump_ocr_images(seq_str, read_all ? crop : strip.box, image, strip.band);
        // A text without a letter or a digit is what a border or a box reads as: nothing.
        if (facilities.windows_ocr->available()) {
            try {
                const QString result = run_windows_sdk_ocr(image, *facilities.windows_ocr);
                if (is_readable_text(result)) {
                    text = trim_text(result);
                    ocr = 'o';
                }
            } catch (const std::exception &e) {
                print_diagnostic(QStringLiteral("Windows SDK OCR 失敗"), error_text(e));
            }
        }
        if (text.isEmpty() && facilities.tesseract->available()) {
            try {
                const QString result = read_all
                                           ? run_tesseract_ocr(image, *facilities.tesseract)
                                           : run_tesseract_strip_ocr(strip, *facilities.tesseract);
                if (is_readable_text(result)) {
                    text = trim_text(result);
                    ocr = 'o';
                }
            } catch (const std::exception &e) {
                print_diagnostic(QStringLiteral("Tesseract OCR 失敗"), error_text(e));
            }
        }
    }

    return text;
}

std::optional<QString> OcrWorker::accessibility_caption()
{
    if (!press_caption.valid())
        return get_uia_text_at_point(click_x, click_y, *facilities.uia_client,
                                     settings.enable_header_fallback);
    if (press_caption.wait_for(std::chrono::milliseconds(PRESS_LOOKUP_WAIT_MS)) !=
        std::future_status::ready)
        throw PlatformError(
            QStringLiteral("押下時の要素の読み取りが %1 ms 以内に終わりませんでした")
                .arg(PRESS_LOOKUP_WAIT_MS));
    try {
        return press_caption.get();
    } catch (const std::future_error &) {
        // The session went before the lookup ran.
        return std::nullopt;
    }
}

void OcrWorker::report_failure(const QString &error)
{
    // A failure here as well ends the worker without a record; its number stays used.
    try {
        Record failed = record_of(QStringLiteral("エラーにより取得失敗"));
        failed.state = RecordState::Failed;
        context.store.commit({failed, result_image.isNull() ? screenshot : result_image, {}});
        Q_EMIT finished_signal(record_number, ERROR_TAG);
        // After the result, whose own status text would otherwise hide the reason.
        Q_EMIT status_signal(QStringLiteral("エラーが発生しました: %1").arg(error));
    } catch (...) {
    }
}

CaptureRequest keep_what_the_capture_reads(const CaptureRequest &request)
{
    if (request.screenshot.isNull() || !request.screen_size.isEmpty())
        return request;
    const QSize size = request.screenshot.size();
    const QRect needed =
        clamp_capture_rect({request.start_x, request.start_y, request.end_x, request.end_y}, size)
            .united(ocr_band_around_click(request.click_x, request.click_y, size));
    if (needed == request.screenshot.rect() || needed.isEmpty())
        return request;
    CaptureRequest kept = request;
    kept.screenshot = request.screenshot.copy(needed);
    kept.offset = needed.topLeft();
    kept.screen_size = size;
    return kept;
}

QImage whole_frame_ocr_image(const QImage &crop)
{
    const QSize size = whole_frame_ocr_size(crop.size());
    return size == crop.size() ? crop : lanczos_resize(crop, size.width(), size.height());
}

QImage strip_ocr_image(const QImage &screenshot, int click_x, int click_y)
{
    const QRect box = ocr_box_around_click(click_x, click_y, screenshot.size());
    if (box.isEmpty())
        return {};
    return lanczos_resize(screenshot.copy(box), 2 * box.width(), 2 * box.height());
}
