#include "capture/uia_probe.h"
#include "core/diagnostics.h"
#include "fakes/fake_uia_client.h"
#include "settings/config_store.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

namespace {

constexpr int X = 300;
constexpr int Y = 200;

const std::vector<QPoint> ALL_LOOKUPS = {{X, Y},     {X - 5, Y},       {X + 5, Y},      {X, Y - 5},
                                         {X, Y + 5}, {X - 10, Y - 10}, {X + 10, Y + 10}};

std::optional<QString> probe(FakeUiaClient &client, const ConfigMap &config = ConfigMap())
{
    return get_uia_text_at_point(X, Y, client, config.flag("enable_header_fallback"));
}

TEST(UiaProbe, WithoutClientLooksNothingUp)
{
    FakeUiaClient client;
    client.present = false;
    client.everywhere = fake_element({"text"});
    ScopedDiagnosticCapture capture;
    EXPECT_EQ(get_uia_text_at_point(X, Y, client, false), std::nullopt);
    EXPECT_TRUE(client.lookups().empty());
    EXPECT_TRUE(capture.lines().isEmpty());
}

TEST(UiaProbe, HitAtTheClickNeedsNoRetry)
{
    FakeUiaClient client;
    client.place(X, Y, fake_element({"OK"}));
    client.place(X - 5, Y, fake_element({"left"}));
    EXPECT_EQ(probe(client), "OK");
    EXPECT_EQ(client.lookups(), std::vector<QPoint>{QPoint(X, Y)});
}

TEST(UiaProbe, OffsetsAreTriedInOrderUntilOneHits)
{
    for (size_t hit = 1; hit < ALL_LOOKUPS.size(); ++hit) {
        SCOPED_TRACE(hit);
        FakeUiaClient client;
        const QPoint at = ALL_LOOKUPS[hit];
        client.place(at.x(), at.y(), fake_element({"found"}));
        // A later offset that also hits must not win.
        if (hit + 1 < ALL_LOOKUPS.size())
            client.place(ALL_LOOKUPS[hit + 1].x(), ALL_LOOKUPS[hit + 1].y(),
                         fake_element({"later"}));
        EXPECT_EQ(probe(client), "found");
        EXPECT_EQ(client.lookups(),
                  std::vector<QPoint>(ALL_LOOKUPS.begin(), ALL_LOOKUPS.begin() + hit + 1));
    }
}

TEST(UiaProbe, NothingAnywhereGivesNothingWithoutALine)
{
    FakeUiaClient client;
    ScopedDiagnosticCapture capture;
    EXPECT_EQ(probe(client), std::nullopt);
    EXPECT_EQ(client.lookups(), ALL_LOOKUPS);
    EXPECT_TRUE(capture.lines().isEmpty());
}

TEST(UiaProbe, LookupFailureEndsTheProbeWithALine)
{
    for (size_t failing = 0; failing < ALL_LOOKUPS.size(); ++failing) {
        SCOPED_TRACE(failing);
        FakeUiaClient client;
        const QPoint at = ALL_LOOKUPS[failing];
        client.fail_at(at.x(), at.y());
        client.place(X + 10, Y + 10, fake_element({"never"}));
        ScopedDiagnosticCapture capture;
        EXPECT_EQ(probe(client), std::nullopt);
        EXPECT_EQ(client.lookups().size(), failing + 1);
        EXPECT_EQ(
            capture.lines(),
            QStringList{
                QStringLiteral("UIA取得エラー: lookup failed at %1,%2").arg(at.x()).arg(at.y())});
    }
}

// A bus that times out at every click says so once, not once per click.
TEST(UiaProbe, TheSameFailureIsPrintedOnce)
{
    FakeUiaClient client;
    client.fail_at(900, 700);
    client.fail_at(901, 700);
    ScopedDiagnosticCapture capture;
    for (int click = 0; click < 3; ++click)
        EXPECT_EQ(get_uia_text_at_point(900, 700, client, false), std::nullopt);
    EXPECT_EQ(get_uia_text_at_point(901, 700, client, false), std::nullopt);
    EXPECT_EQ(capture.lines(),
              (QStringList{QStringLiteral("UIA取得エラー: lookup failed at 900,700"),
                           QStringLiteral("UIA取得エラー: lookup failed at 901,700")}));
}

TEST(UiaProbe, ControlTypeFailureEndsTheProbeWithALine)
{
    FakeUiaClient client;
    auto element = fake_element({"text"});
    element->control_type_fails = true;
    client.place(X, Y, element);
    ScopedDiagnosticCapture capture;
    EXPECT_EQ(probe(client), std::nullopt);
    EXPECT_EQ(capture.lines(), QStringList{"UIA取得エラー: control type failed"});
}

TEST(UiaProbe, HeaderRule)
{
    struct Case
    {
        const char *setting;
        const char *control_type;
        bool refused;
    };
    const Case cases[] = {
        {"False", "HeaderItem", false}, {"True", "HeaderItem", true}, {"True", "Header", true},
        {"true", "HeaderItem", false},  {"True", "Button", false},    {"False", "Header", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " " + c.control_type);
        ConfigMap config;
        config.set("enable_header_fallback", QString::fromLatin1(c.setting));
        FakeUiaClient client;
        auto header = fake_element({"名前"}, QString::fromLatin1(c.control_type));
        header->parent = fake_element({"parent text"});
        client.place(X, Y, header);
        ScopedDiagnosticCapture capture;
        const auto text = probe(client, config);
        if (c.refused) {
            EXPECT_EQ(text, std::nullopt);
            EXPECT_EQ(capture.lines(),
                      QStringList{QStringLiteral("[スマート判別] コントロールタイプが '%1' (列名) "
                                                 "のため却下し、OCRへ切り替えます。")
                                      .arg(QString::fromLatin1(c.control_type))});
        } else {
            EXPECT_EQ(text, "名前");
            EXPECT_TRUE(capture.lines().isEmpty());
        }
    }
}

TEST(UiaProbe, SourcesAndCandidatesInOrder)
{
    struct Case
    {
        const char *name;
        std::function<void(FakeUiaElement &element, FakeUiaElement &parent)> setup;
        std::optional<QString> expected;
    };
    const QString ideographic_space = QString(QChar(0x3000));
    const Case cases[] = {
        {"texts trimmed, empties dropped, joined by one space",
         [](auto &e, auto &) {
             e.texts = {" 保存 ", "", "\tAs\n"};
         },
         "保存 As"},
        {"inner white space is kept", [](auto &e, auto &) { e.texts = {"a\tb  c"}; }, "a\tb  c"},
        {"blank texts fall to the legacy value",
         [](auto &e, auto &) {
             e.texts = {" ", "\t"};
             e.legacy = " 42 ";
         },
         "42"},
        {"failing texts fall to the legacy value",
         [](auto &e, auto &) {
             e.texts_fail = true;
             e.legacy = "7";
         },
         "7"},
        {"failing texts and an empty legacy value fall to the window text",
         [ideographic_space](auto &e, auto &) {
             e.texts_fail = true;
             e.legacy = "";
             e.window = ideographic_space + "ウィンドウ\n";
         },
         "ウィンドウ"},
        {"a failing legacy value falls to the window text",
         [](auto &e, auto &) {
             e.legacy_fails = true;
             e.window = "w";
         },
         "w"},
        {"an element without text gives its parent's", [](auto &, auto &p) { p.texts = {"親"}; },
         "親"},
        {"every source of the element comes before the parent",
         [](auto &e, auto &p) {
             e.window = "own";
             p.texts = {"parent"};
         },
         "own"},
        {"a failing window text and a failing parent lookup give nothing",
         [](auto &e, auto &) {
             e.window_fails = true;
             e.parent_fails = true;
         },
         std::nullopt},
        {"object markers are dropped from every text",
         [](auto &e, auto &) {
             e.texts = {QStringLiteral("Chromium \uFFFC\uFFFC"), QStringLiteral("\uFFFCOK")};
         },
         "Chromium OK"},
        {"a text of nothing but object markers is nothing",
         [](auto &e, auto &p) {
             e.texts = {QStringLiteral("\uFFFC"), QStringLiteral(" \uFFFC\uFFFC ")};
             e.legacy = QStringLiteral("\uFFFC");
             e.window = QStringLiteral("\uFFFC");
             p.texts = {QStringLiteral("Page \uFFFC 2")};
         },
         "Page 2"},
        {"the parent's failing sources give nothing",
         [](auto &, auto &p) {
             p.texts_fail = true;
             p.legacy_fails = true;
             p.window_fails = true;
         },
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeUiaClient client;
        auto element = fake_element({});
        element->parent = fake_element({});
        c.setup(*element, *element->parent);
        client.place(X, Y, element);
        ScopedDiagnosticCapture capture;
        EXPECT_EQ(probe(client), c.expected);
        EXPECT_TRUE(capture.lines().isEmpty());
    }
}

TEST(UiaProbe, ParentFailureLeavesTheElementAlone)
{
    FakeUiaClient client;
    auto element = fake_element({});
    element->parent_fails = true;
    client.place(X, Y, element);
    ScopedDiagnosticCapture capture;
    EXPECT_EQ(probe(client), std::nullopt);
    element->parent_fails = false;
    element->parent = fake_element({"parent"});
    EXPECT_EQ(probe(client), "parent");
    EXPECT_TRUE(capture.lines().isEmpty());
}

TEST(TrimText, UnicodeWhiteSpaceAtBothEnds)
{
    const QString ideographic = QString(QChar(0x3000));
    const QString nbsp = QString(QChar(0x00a0));
    const std::pair<QString, QString> cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {ideographic + "あ い" + ideographic, "あ い"},
        {nbsp + "x" + QChar(0x2003), "x"},
        {QString(QChar(0x1f)) + "y" + QChar(0x1c), "y"},
        {"a\tb", "a\tb"},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(trim_text(input), expected);
}

} // namespace
