#include "capture/uia_probe.h"
#include "child_process.h"
#include "core/diagnostics.h"
#include "desktop/atspi_find.h"
#include "platform/atspi/atspi_backend.h"
#include "platform/atspi/glib_handles.h"
#include "platform/x11/x11_window_system.h"
#include "settings/config_store.h"
#include "support/qt_print.h"

#include <QFile>
#include <QTemporaryDir>
#include <atspi/atspi.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

namespace {

QPoint centre(const QRect &rect)
{
    return {rect.x() + rect.width() / 2, rect.y() + rect.height() / 2};
}

// One probe and one fixture window for the whole suite: the accessibility bus is started by
// the probe, and a Qt application publishes its tree only when it starts after that.
class AtspiDesktop : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        windows = make_x11_window_system();
        ASSERT_TRUE(windows) << "no X display";
        const AtspiProbe probe = probe_atspi(windows);
        ASSERT_TRUE(probe.client) << probe.failure.toStdString();
        client = probe.client;
        fixture = new FixtureApp;
        ASSERT_TRUE(fixture->ready());
        // The application registers with the accessibility bus shortly after it shows.
        const QPoint button = centre(fixture->place("button"));
        ASSERT_TRUE(wait_until([&] { return text_at(button).has_value(); }, 10000));
    }
    static void TearDownTestSuite()
    {
        delete fixture;
        fixture = nullptr;
        client.reset();
        windows.reset();
    }

    static std::optional<QString> text_at(QPoint point, const ConfigMap &config = ConfigMap())
    {
        return get_uia_text_at_point(point.x(), point.y(), *client,
                                     config.flag("enable_header_fallback"));
    }

    static std::shared_ptr<WindowSystem> windows;
    static std::shared_ptr<UiaClient> client;
    static FixtureApp *fixture;
};
std::shared_ptr<WindowSystem> AtspiDesktop::windows;
std::shared_ptr<UiaClient> AtspiDesktop::client;
FixtureApp *AtspiDesktop::fixture = nullptr;

TEST_F(AtspiDesktop, WindowQueriesFindTheFixture)
{
    const QRect button = fixture->place("button");
    const std::optional<NativeWindow> top =
        windows->window_from_point(centre(button).x(), centre(button).y());
    ASSERT_TRUE(top);
    EXPECT_EQ(windows->root_window(*top), NativeWindow(fixture->window_id()));
    EXPECT_EQ(windows->window_pid(*top), qint64(fixture->process_id()));
    const std::optional<QRect> rect = windows->window_rect(*top);
    ASSERT_TRUE(rect);
    EXPECT_TRUE(rect->contains(button));
    if (*top == NativeWindow(fixture->window_id())) {
        EXPECT_EQ(rect->size(), QSize(400, 300));
    } else {
        // A window manager's frame: the title bar makes it taller than the client.
        EXPECT_GE(rect->width(), 400);
        EXPECT_GT(rect->height(), 300);
    }
    EXPECT_EQ(windows->window_from_point(1900, 1070), std::nullopt);
}

TEST_F(AtspiDesktop, ProbeReadsEveryKindOfWidget)
{
    const std::pair<const char *, const char *> cases[] = {
        {"button", "保存する"},                       // accessible name
        {"field", "field text"},                      // text content
        {"slider", "42"},                             // value
        {"cell00", "りんご"},    {"header0", "名前"}, // reached by the scan of the table's children
    };
    ScopedDiagnosticCapture capture;
    for (const auto &[place, expected] : cases) {
        SCOPED_TRACE(place);
        EXPECT_EQ(text_at(centre(fixture->place(place))), QString::fromUtf8(expected));
    }
    EXPECT_TRUE(capture.lines().isEmpty());
}

TEST_F(AtspiDesktop, OperationsOnTheFixture)
{
    const QPoint header = centre(fixture->place("header0"));
    const UiaElementPtr header_item = client->element_from_point(header.x(), header.y());
    ASSERT_TRUE(header_item);
    EXPECT_EQ(client->control_type_name(*header_item), "HeaderItem");

    const QPoint slider = centre(fixture->place("slider"));
    const UiaElementPtr element = client->element_from_point(slider.x(), slider.y());
    ASSERT_TRUE(element);
    EXPECT_EQ(client->control_type_name(*element), "slider");
    EXPECT_EQ(client->legacy_value(*element), "42");
    EXPECT_EQ(client->window_text(*element), "音量"); // the tooltip
    const UiaElementPtr parent = client->parent(*element);
    ASSERT_TRUE(parent);
    EXPECT_EQ(client->text_list(*parent), QStringList{"fixture"});
}

TEST_F(AtspiDesktop, HeaderRule)
{
    const QPoint header = centre(fixture->place("header0"));
    ConfigMap config;
    config.set("enable_header_fallback", QStringLiteral("True"));
    {
        ScopedDiagnosticCapture capture;
        EXPECT_EQ(text_at(header, config), std::nullopt);
        EXPECT_EQ(
            capture.lines(),
            QStringList{"[スマート判別] コントロールタイプが 'HeaderItem' (列名) のため却下し、"
                        "OCRへ切り替えます。"});
    }
    config.set("enable_header_fallback", QStringLiteral("true"));
    EXPECT_EQ(text_at(header, config), "名前");
    // Cells are not headers.
    config.set("enable_header_fallback", QStringLiteral("True"));
    EXPECT_EQ(text_at(centre(fixture->place("cell00")), config), "りんご");
}

TEST_F(AtspiDesktop, BareDesktopGivesNothingSilently)
{
    ScopedDiagnosticCapture capture;
    EXPECT_EQ(text_at({1900, 1070}), std::nullopt);
    EXPECT_TRUE(capture.lines().isEmpty());
}

// Captures overlap: lookups from several workers at once must give what one gives alone.
TEST_F(AtspiDesktop, WorkersLookUpAtTheSameTime)
{
    const QPoint button = centre(fixture->place("button"));
    const QPoint cell = centre(fixture->place("cell00"));
    std::atomic<int> wrong{0};
    const auto work = [&] {
        for (int i = 0; i < 10; ++i) {
            if (text_at(button) != QStringLiteral("保存する") ||
                text_at(cell) != QStringLiteral("りんご"))
                ++wrong;
        }
    };
    std::thread first(work);
    std::thread second(work);
    first.join();
    second.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(AtspiDesktop, GtkApplication)
{
    const ChildProcess gtk({QStringLiteral("gtk3-widget-factory")}, true);
    ASSERT_TRUE(gtk.started());
    const std::optional<QRect> toggle = wait_for_showing(gtk.process_id(), ATSPI_ROLE_TOGGLE_BUTTON,
                                                         QStringLiteral("togglebutton"), 15000);
    const std::optional<QRect> check = wait_for_showing(gtk.process_id(), ATSPI_ROLE_CHECK_BOX,
                                                        QStringLiteral("checkbutton"), 15000);
    ASSERT_TRUE(toggle && check);
    ScopedDiagnosticCapture capture;
    EXPECT_EQ(text_at(centre(*toggle)), "togglebutton");
    EXPECT_EQ(text_at(centre(*check)), "checkbutton");
    EXPECT_TRUE(capture.lines().isEmpty());
}

// The fixture's record of the input it received, which the recording tests rely on.
TEST(FixtureWindow, RecordsClicksAndKeys)
{
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("input.txt"));
    const FixtureApp fixture({QStringLiteral("--record"), record});
    ASSERT_TRUE(fixture.ready());
    const QPoint field = centre(fixture.place("field"));
    const auto xdotool = [](const QStringList &arguments) {
        ChildProcess run(QStringList{QStringLiteral("xdotool")} + arguments, true);
        int status = -1;
        waitpid(run.process_id(), &status, 0);
        run.forget();
        return status;
    };
    EXPECT_EQ(xdotool({"mousemove", "--sync", QString::number(field.x()),
                       QString::number(field.y()), "click", "1"}),
              0);
    EXPECT_EQ(xdotool({"key", "a"}), 0);
    const QStringList expected = {
        QStringLiteral("click field %1 %2 1").arg(field.x()).arg(field.y()),
        QStringLiteral("key field %1").arg(int(Qt::Key_A))};
    QStringList lines;
    EXPECT_TRUE(wait_until(
        [&] {
            QFile file(record);
            lines = file.open(QIODevice::ReadOnly)
                        ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                        : QStringList();
            return lines.size() >= expected.size();
        },
        5000));
    EXPECT_EQ(lines, expected);
}

} // namespace
