#include "app/app_state.h"
#include "app/copyable_label.h"
#include "app/main_window.h"
#include "platform/facilities.h"
#include "records/draggable_image_label.h"
#include "support/temp_cwd.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct Window
{
    TempWorkingDirectory cwd;
    AppState state;
    Facilities facilities = Facilities::absent();
    std::unique_ptr<MainWindow> window;

    explicit Window(const QString &geometry = {}, const QString &sash = {})
    {
        if (!geometry.isNull())
            state.current_config.set("win_geometry", geometry);
        if (!sash.isNull())
            state.current_config.set("sash_pos", sash);
        window = std::make_unique<MainWindow>(state, facilities);
    }
};

TEST(MainWindow, FirstWindowShowsTheStoppedState)
{
    Window w;
    MainWindow &m = *w.window;
    EXPECT_EQ(m.windowTitle(), QStringLiteral("トレビナ    5.3.0"));
    EXPECT_TRUE(m.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(m.lbl_global_status->text(), QStringLiteral("【停止中】[開始]ボタンを押してください"));
    EXPECT_EQ(m.lbl_global_status->styleSheet(), "color: #444444; font-weight: bold;");
    EXPECT_EQ(m.btn_toggle->text(), QStringLiteral("開始"));
    EXPECT_EQ(m.btn_toggle->size(), QSize(90, 32));
    EXPECT_TRUE(m.btn_toggle->styleSheet().contains("background-color: #27ae60"));
    EXPECT_EQ(m.btn_settings->text(), QStringLiteral("設定"));
    EXPECT_TRUE(m.btn_settings->isEnabled());
    EXPECT_EQ(m.lbl_image->text(), QStringLiteral("ここに操作時の領域画像が表示されます"));
    EXPECT_EQ(m.lbl_image->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(m.image_scroll_area->widget(), m.lbl_image);
    EXPECT_EQ(m.zoom_slider->minimum(), 50);
    EXPECT_EQ(m.zoom_slider->maximum(), 400);
    EXPECT_EQ(m.zoom_slider->value(), 100);
    EXPECT_EQ(m.lbl_zoom_val->text(), "100%");
    EXPECT_EQ(m.list_widget->count(), 0);
    EXPECT_EQ(m.list_widget->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(m.thumb_layout->count(), 0);
    EXPECT_EQ(m.scroll_area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(m.splitter->orientation(), Qt::Vertical);
    EXPECT_EQ(m.splitter->handleWidth(), 5);
    EXPECT_EQ(m.lbl_status_text->text(), QStringLiteral("システム待機中..."));
    EXPECT_EQ(m.lbl_status_state->text(), QStringLiteral(" ⏸ 停止中 "));
    EXPECT_EQ(m.lbl_status_state->styleSheet(),
              "background-color: silver; color: black; font-weight: bold; border: 1px solid gray;");
    EXPECT_EQ(m.lbl_status_text->parentWidget(), m.statusBar());
}

TEST(MainWindow, StatusMessageReplacesThePreviousOne)
{
    Window w;
    w.window->set_status_message("one");
    w.window->set_status_message("two");
    EXPECT_EQ(w.window->lbl_status_text->text(), "two");
    EXPECT_TRUE(w.window->lbl_status_state->isVisibleTo(w.window.get()));
}

TEST(MainWindow, StoredGeometryAndSplitterProportion)
{
    struct Case
    {
        QString geometry;
        QString sash;
        QRect client;
        int sash_expected;
    };
    const Case cases[] = {
        {{}, {}, QRect(100, 100, 760, 660), 450},
        {"760x660+-1920+300", "300", QRect(100, 300, 760, 660), 300},
        {"640x700+200+39", "not a number", QRect(200, 100, 640, 700), 450},
    };
    for (const Case &c : cases) {
        Window w(c.geometry, c.sash);
        EXPECT_EQ(w.window->geometry(), c.client) << c.geometry.toStdString();
        w.window->show();
        QApplication::processEvents();
        const QList<int> sizes = w.window->splitter->sizes();
        ASSERT_EQ(sizes.size(), 2);
        const double expected = double(c.sash_expected) / c.client.height();
        EXPECT_NEAR(double(sizes[0]) / (sizes[0] + sizes[1]), expected, 0.01);
    }
}

TEST(MainWindow, CloseStoresGeometryAndWritesSettings)
{
    Window w("700x500+120+140", "200");
    w.window->show();
    QApplication::processEvents();
    w.state.is_running = true;
    const int pane = w.window->splitter->sizes()[0];
    w.window->close();

    EXPECT_FALSE(w.state.is_running);
    const QByteArray file = TempWorkingDirectory::read(w.cwd.file("setting.ini"));
    const QString expected_geometry =
        QStringLiteral("win_geometry = %1x%2+%3+%4")
            .arg(w.window->width())
            .arg(w.window->height())
            .arg(w.window->x())
            .arg(w.window->y());
    EXPECT_TRUE(file.contains(expected_geometry.toUtf8())) << file.constData();
    EXPECT_TRUE(file.contains(QByteArray("sash_pos = ") + QByteArray::number(pane)));
    EXPECT_EQ(w.state.current_config.text("sash_pos"), QString::number(pane));
}

TEST(CopyableLabel, ContextMenuCopiesTheWholeText)
{
    CopyableLabel label(QStringLiteral("テキストの取得に成功！ [状態: uia(o), ocr(x)]"));
    QApplication::clipboard()->setText("before");

    QStringList entries;
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction *action : menu->actions())
            entries.append(action->text());
        menu->actions().first()->trigger();
        menu->close();
    });
    Q_EMIT label.customContextMenuRequested(QPoint(1, 1));

    EXPECT_EQ(entries, QStringList{QStringLiteral("コピー")});
    EXPECT_EQ(QApplication::clipboard()->text(), label.text());
}

TEST(CopyableLabel, EmptyTextShowsNoMenu)
{
    CopyableLabel label{QString()};
    EXPECT_EQ(label.build_context_menu(), nullptr);
}

} // namespace
