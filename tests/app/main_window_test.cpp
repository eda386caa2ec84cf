#include "app/copyable_label.h"
#include "app/qt_translations.h"
#include "editing/bulk_edit_dialog.h"
#include "editing/record_menus.h"
#include "fakes/fake_file_opener.h"
#include "records/draggable_image_label.h"
#include "support/test_world.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A world whose window starts from the given stored geometry and splitter position.
struct Window : TestWorld
{
    explicit Window(const QString &geometry = {}, const QString &sash = {})
    {
        if (!geometry.isNull())
            config().set("win_geometry", geometry);
        if (!sash.isNull())
            config().set("sash_pos", sash);
    }
    QSplitter *splitter() { return widget<QSplitter>("splitter"); }
};

TEST(MainWindow, FirstWindowShowsTheStoppedState)
{
    Window w;
    MainWindow &m = w.window();
    EXPECT_EQ(m.windowTitle(), QStringLiteral("トレビナ    5.3.0"));
    EXPECT_TRUE(m.windowFlags() & Qt::WindowStaysOnTopHint);
    auto *global_status = w.widget<QLabel>("lbl_global_status");
    EXPECT_EQ(global_status->text(), QStringLiteral("【停止中】[開始]ボタンを押してください"));
    EXPECT_EQ(global_status->styleSheet(), "color: #444444; font-weight: bold;");
    auto *toggle = w.widget<QPushButton>("btn_toggle");
    EXPECT_EQ(toggle->text(), QStringLiteral("開始"));
    EXPECT_EQ(toggle->size(), QSize(90, 32));
    EXPECT_TRUE(toggle->styleSheet().contains("background-color: #27ae60"));
    auto *settings = w.widget<QPushButton>("btn_settings");
    EXPECT_EQ(settings->text(), QStringLiteral("設定"));
    EXPECT_TRUE(settings->isEnabled());
    auto *image = w.widget<DraggableImageLabel>("lbl_image");
    EXPECT_EQ(image->text(), QStringLiteral("ここに操作時の領域画像が表示されます"));
    EXPECT_EQ(image->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(w.widget<QScrollArea>("image_scroll_area")->widget(), image);
    auto *zoom = w.widget<QSlider>("zoom_slider");
    EXPECT_EQ(zoom->minimum(), 50);
    EXPECT_EQ(zoom->maximum(), 400);
    EXPECT_EQ(zoom->value(), 100);
    EXPECT_EQ(w.widget<QLabel>("lbl_zoom_val")->text(), "100%");
    auto *list = w.widget<QListView>("list_widget");
    EXPECT_EQ(list->model()->rowCount(), 0);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(w.strip().isEmpty());
    EXPECT_EQ(w.widget<QScrollArea>("scroll_area")->horizontalScrollBarPolicy(),
              Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(w.splitter()->orientation(), Qt::Vertical);
    EXPECT_EQ(w.splitter()->handleWidth(), 5);
    EXPECT_EQ(w.splitter()->widget(1), w.widget<QWidget>("thumb_container"));
    auto *status_text = w.widget<CopyableLabel>("lbl_status_text");
    EXPECT_EQ(status_text->text(), QStringLiteral("システム待機中..."));
    EXPECT_EQ(status_text->parentWidget(), m.statusBar());
    auto *status_state = w.widget<QLabel>("lbl_status_state");
    EXPECT_EQ(status_state->text(), QStringLiteral(" ⏸ 停止中 "));
    EXPECT_EQ(status_state->styleSheet(),
              "background-color: silver; color: black; font-weight: bold; border: 1px solid gray;");
}

TEST(MainWindow, StatusMessageReplacesThePreviousOne)
{
    Window w;
    w.window().set_status_message("one");
    w.window().set_status_message("two");
    EXPECT_EQ(w.status(), "two");
    EXPECT_TRUE(w.widget<QLabel>("lbl_status_state")->isVisibleTo(&w.window()));
}

// What the desktop lacks shows in the status line at the start and again at each start of
// recording; GNOME's missing extension comes with the button that installs it.
TEST(MainWindow, TheStatusLineSaysWhatTheDesktopLacks)
{
    using Need = DesktopSetup::Need;
    const QString needs_extension =
        QStringLiteral("GNOME (Wayland) で記録するには専用の拡張機能が必要です。"
                       "[拡張機能を入れる] で入れると、次回のログインから有効になります。");
    const QString needs_x11 =
        QStringLiteral("このデスクトップ (Wayland) では記録できません。記録には X11 セッションか "
                       "GNOME が必要です。");
    struct Case
    {
        Need need;
        QString status;
        bool button;
    };
    const Case cases[] = {{Need::Nothing, QStringLiteral("システム待機中..."), false},
                          {Need::ShellExtension, needs_extension, true},
                          {Need::X11OrGnome, needs_x11, false}};
    for (const Case &c : cases) {
        Window w;
        w.facilities.desktop_setup = std::make_shared<FakeDesktopSetup>(c.need);
        EXPECT_EQ(w.status(), c.status);
        auto *button = w.widget<QPushButton>("btn_install_extension");
        ASSERT_TRUE(button);
        EXPECT_EQ(button->isVisibleTo(&w.window()), c.button);
        // The start-up restore says how it went; what the desktop lacks stays in view.
        w.restore_history();
        if (c.need != Need::Nothing) {
            EXPECT_EQ(w.status(), c.status);
        }
        w.window().set_status_message("something else");
        w.widget<QPushButton>("btn_toggle")->click();
        EXPECT_EQ(w.status(),
                  c.need == Need::Nothing ? QStringLiteral("something else") : c.status);
    }
}

TEST(MainWindow, TheButtonInstallsTheExtensionAndGoes)
{
    Window w;
    const auto setup = std::make_shared<FakeDesktopSetup>(DesktopSetup::Need::ShellExtension);
    setup->fail = true;
    w.facilities.desktop_setup = setup;
    auto *button = w.widget<QPushButton>("btn_install_extension");
    button->click();
    EXPECT_EQ(w.status(), QStringLiteral("拡張機能を入れられませんでした: disk full"));
    EXPECT_TRUE(button->isVisibleTo(&w.window()));
    setup->fail = false;
    button->click();
    EXPECT_EQ(setup->installs, 2);
    EXPECT_EQ(w.status(), QStringLiteral("installed"));
    EXPECT_FALSE(button->isVisibleTo(&w.window()));
}

TEST(MainWindow, StoredGeometryAndSplitterPosition)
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
        EXPECT_EQ(w.window().geometry(), c.client) << c.geometry.toStdString();
        w.window().show();
        QApplication::processEvents();
        const QList<int> sizes = w.splitter()->sizes();
        ASSERT_EQ(sizes.size(), 2);
        // The stored number is the upper pane's height in pixels, not a share of the window.
        EXPECT_EQ(sizes[0], c.sash_expected) << c.geometry.toStdString();
        EXPECT_EQ(sizes[0] + w.splitter()->handle(1)->height() + sizes[1],
                  w.splitter()->contentsRect().height());
    }
}

TEST(MainWindow, CloseStoresGeometryAndWritesSettings)
{
    Window w("700x500+120+140", "200");
    w.use_fake_input();
    MainWindow &m = w.window();
    m.show();
    QApplication::processEvents();
    m.toggle_capture();
    ASSERT_TRUE(w.session().is_recording());
    const int pane = w.splitter()->sizes()[0];
    m.close();

    EXPECT_FALSE(w.session().is_recording());
    for (const FakeInputHooks::Hook *hook :
         {static_cast<FakeInputHooks::Hook *>(w.hooks->mouse_hooks.at(0)),
          static_cast<FakeInputHooks::Hook *>(w.hooks->keyboard_hooks.at(0))}) {
        EXPECT_FALSE(hook->running);
        EXPECT_TRUE(hook->released);
    }
    const QByteArray file = TempWorkingDirectory::read(w.cwd.file("setting.ini"));
    // The client area's place (the frame's corner lies 2 pixels further up and left here).
    EXPECT_EQ(m.geometry(), QRect(120, 140, 700, 500));
    const QString expected_geometry = QStringLiteral("win_geometry = 700x500+120+140");
    EXPECT_TRUE(file.contains(expected_geometry.toUtf8())) << file.constData();
    EXPECT_TRUE(file.contains(QByteArray("sash_pos = ") + QByteArray::number(pane)));
    EXPECT_EQ(w.config().text("sash_pos"), QString::number(pane));
}

// The offscreen platform gives every window a frame, as a window manager does: what a close
// stores puts the window back exactly where it was, start after start.
TEST(MainWindow, RestartsPutTheWindowBackWhereItWas)
{
    QString geometry = QStringLiteral("700x500+300+200");
    QString sash = QStringLiteral("250");
    for (int start = 0; start < 3; ++start) {
        Window w(geometry, sash);
        w.window().show();
        QApplication::processEvents();
        EXPECT_EQ(w.window().geometry(), QRect(300, 200, 700, 500)) << start;
        EXPECT_EQ(w.window().pos(), QPoint(298, 198)) << start;
        EXPECT_EQ(w.splitter()->sizes().value(0), 250) << start;
        w.window().close();
        geometry = w.config().text("win_geometry");
        sash = w.config().text("sash_pos");
        EXPECT_EQ(geometry, "700x500+300+200") << start;
        EXPECT_EQ(sash, "250") << start;
    }
}

TEST(MainWindow, HandEditedGeometryAndSplitterStayUsable)
{
    struct Case
    {
        QString geometry;
        QString sash;
        QRect client;
    };
    const Case cases[] = {
        {"99999999x99999999+100+100", "-100", QRect(0, 40, 1920, 1040)},
        {"760x660+5000+3000", "0", QRect(1160, 420, 760, 660)},
        {"760x660+100+100", "99999", QRect(100, 100, 760, 660)},
    };
    for (const Case &c : cases) {
        Window w(c.geometry, c.sash);
        EXPECT_EQ(w.window().geometry(), c.client) << c.geometry.toStdString();
        w.window().show();
        QApplication::processEvents();
        const QList<int> sizes = w.splitter()->sizes();
        ASSERT_EQ(sizes.size(), 2);
        EXPECT_GE(sizes[0], w.splitter()->widget(0)->minimumSizeHint().height())
            << c.sash.toStdString();
        EXPECT_GE(sizes[1], 90) << c.sash.toStdString();
    }
}

// Three records in a window whose opener is a fake that answers "opened".
struct Keyboard : Window
{
    std::shared_ptr<FakeFileOpener> opener = std::make_shared<FakeFileOpener>();
    Keyboard()
    {
        facilities.file_opener = opener;
        window().show();
        QDir().mkpath("history");
        for (const qint64 number : {1, 2, 3}) {
            Record record;
            record.number = number;
            record.operation = LEFT_CLICK;
            record.caption = QStringLiteral("c%1").arg(number);
            record.image_file = QStringLiteral("history/%1.png").arg(sequence_string(number));
            test_image(40, 30).save(record.image_file, "PNG");
            store().add(record, test_image(40, 30));
        }
    }
    void press(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(target, key, modifiers);
    }
};

// The keys do what the menus do: Delete asks and deletes, Enter and a double click open the
// picture, Ctrl+A selects every entry, F2 opens the caption editing at that entry.
TEST(Keyboard, KeysOnTheListAndTheStrip)
{
    Keyboard k;
    QListView &list = k.list();
    QWidget *viewport = list.viewport();

    k.select_row(1);
    k.press(&list, Qt::Key_Return);
    ASSERT_TRUE(process_events_until([&] { return k.opener->answered == 1; }));
    const QString picture_002 = QFileInfo(k.store().find(2)->image_file).absoluteFilePath();
    EXPECT_EQ(k.opener->paths, QStringList{picture_002});
    EXPECT_EQ(k.status(), QStringLiteral("No.002 の画像を開きました。"));
    // As the window system delivers one: a press and a release, then the double click.
    const QPoint entry_003 = list.visualRect(k.rows().index(0, 0)).center();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, entry_003);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, entry_003);
    ASSERT_TRUE(process_events_until([&] { return k.opener->answered == 2; }));
    EXPECT_EQ(k.opener->paths.last(), QFileInfo(k.store().find(3)->image_file).absoluteFilePath());

    k.press(&list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(k.panel().selected_numbers().size(), 3);

    std::optional<bool> focused_on_001;
    k.prompts.use_dialog = [&](QDialog &dialog) {
        auto &bulk = static_cast<BulkEditDialog &>(dialog);
        bulk.scroll_to_selected_item();
        focused_on_001 = bulk.focusWidget() == static_cast<QWidget *>(bulk.caption_field(1));
        dialog.reject();
    };
    list.setCurrentIndex(k.rows().index(2, 0));
    k.press(&list, Qt::Key_F2);
    EXPECT_EQ(focused_on_001, true);

    k.prompts.answer_yes = false;
    k.select_row(0);
    k.press(&list, Qt::Key_Delete);
    ASSERT_EQ(k.prompts.shown.size(), 1);
    EXPECT_TRUE(k.prompts.shown[0].startsWith(QStringLiteral("削除の確認|")));
    EXPECT_EQ(k.table_keys(), (QStringList{"001", "002", "003"})) << "the answer was no";
    k.prompts.answer_yes = true;
    k.press(&list, Qt::Key_Delete);
    EXPECT_EQ(k.table_keys(), (QStringList{"001", "002"}));

    // A thumbnail's record: the highlighted one.
    QTest::mouseClick(k.strip()[1], Qt::LeftButton);
    k.press(&k.strip_pane(), Qt::Key_Delete);
    EXPECT_EQ(k.table_keys(), QStringList{"002"});
}

// While recording the keys are refused as the menus are.
TEST(Keyboard, RecordingRefusesDeletionAndEditing)
{
    Keyboard k;
    k.use_fake_input();
    k.window().toggle_capture();
    ASSERT_TRUE(k.session().is_recording());
    bool edited = false;
    k.prompts.use_dialog = [&](QDialog &dialog) {
        edited = true;
        dialog.reject();
    };
    k.select_row(0);
    k.press(&k.list(), Qt::Key_Delete);
    k.press(&k.list(), Qt::Key_F2);
    EXPECT_EQ(k.table_keys(), (QStringList{"001", "002", "003"}));
    EXPECT_FALSE(edited);
    k.window().toggle_capture();
}

// The list menu's "フォルダを開く" hands the working folder to the desktop's file manager.
TEST(Keyboard, TheListMenuOpensTheFolder)
{
    Keyboard k;
    std::unique_ptr<QMenu> menu(k.window().record_menus().build_list_menu(1, {}));
    ASSERT_TRUE(menu);
    QAction *open_folder = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == QStringLiteral("フォルダを開く"))
            open_folder = action;
    ASSERT_NE(open_folder, nullptr);
    open_folder->trigger();
    ASSERT_TRUE(process_events_until([&] { return k.opener->answered == 1; }));
    EXPECT_EQ(k.opener->paths, QStringList{QDir::currentPath()});
    EXPECT_EQ(k.status(), QStringLiteral("フォルダを開きました: %1")
                              .arg(QDir::toNativeSeparators(QDir::currentPath())));

    k.opener->outcome = OpenOutcome::NoApplication;
    open_folder->trigger();
    ASSERT_TRUE(process_events_until([&] { return k.opener->answered == 2; }));
    EXPECT_EQ(k.status(), QStringLiteral("フォルダを開けませんでした: %1: fake failure")
                              .arg(QDir::toNativeSeparators(QDir::currentPath())));
}

// A confirmation in the Japanese interface asks in Japanese (Qt's own translations, from
// Debian's qt6-translations-l10n, which the set-up installs).
TEST(QtTranslations, StandardButtonsReadInJapanese)
{
    const auto texts = [] {
        QMessageBox box(QMessageBox::Question, "title", "text",
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
        QStringList out;
        for (const QMessageBox::StandardButton button :
             {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel})
            out.append(box.button(button)->text().remove(QRegularExpression("\\(&.\\)|&")));
        return out;
    };
    {
        const std::unique_ptr<QTranslator> translations = install_qt_translations();
        ASSERT_NE(translations, nullptr) << "Qt's Japanese translations are not installed";
        EXPECT_EQ(texts(), (QStringList{QStringLiteral("はい"), QStringLiteral("いいえ"), "OK",
                                        QStringLiteral("キャンセル")}));
    }
    EXPECT_EQ(texts(), (QStringList{"Yes", "No", "OK", "Cancel"})) << "removed with its owner";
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
