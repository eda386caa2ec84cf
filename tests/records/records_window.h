#pragma once

#include "app/app_state.h"
#include "app/copyable_label.h"
#include "app/main_window.h"
#include "platform/facilities.h"
#include "records/draggable_image_label.h"
#include "records/thumbnail_widget.h"
#include "support/temp_cwd.h"

#include <QHBoxLayout>
#include <QImage>
#include <QListWidget>

#include <memory>

// A main window over its own state, in a fresh working directory.
struct RecordsWindow
{
    TempWorkingDirectory cwd;
    AppState state;
    Facilities facilities = Facilities::absent();
    std::unique_ptr<MainWindow> window;

    explicit RecordsWindow(bool has_image_library = true)
    {
        facilities.has_image_library = has_image_library;
        window = std::make_unique<MainWindow>(state, facilities);
    }

    MainWindow &w() { return *window; }

    // The viewer label's fixed size: the zoomed size of the image shown.
    QSize viewer_size() const { return window->lbl_image->maximumSize(); }

    // The strip from left to right.
    QList<ThumbnailWidget *> strip() const
    {
        QList<ThumbnailWidget *> out;
        for (int i = 0; i < window->thumb_layout->count(); ++i)
            out.append(qobject_cast<ThumbnailWidget *>(window->thumb_layout->itemAt(i)->widget()));
        return out;
    }

    QStringList strip_seqs() const
    {
        QStringList out;
        for (const ThumbnailWidget *thumb : strip())
            out.append(thumb->seq_str);
        return out;
    }

    QStringList list_texts() const
    {
        QStringList out;
        for (int i = 0; i < window->list_widget->count(); ++i)
            out.append(window->list_widget->item(i)->text());
        return out;
    }

    QStringList table_keys() const
    {
        QStringList out;
        for (const auto &item : state.thumbnail_refs.items())
            out.append(item.first);
        return out;
    }
};

// An image whose size tells records apart.
inline QImage test_image(int width, int height, QColor color = Qt::darkCyan)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}
