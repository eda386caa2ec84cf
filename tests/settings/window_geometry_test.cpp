#include "settings/window_geometry.h"

#include <gtest/gtest.h>

namespace {

struct GeometryCase
{
    const char *text;
    std::optional<QRect> rect;
};

TEST(WindowGeometry, StoredTextToClientRectangle)
{
    const GeometryCase cases[] = {
        {"760x660+100+100", QRect(100, 100, 760, 660)},
        {"760x660+-1920+300", QRect(100, 300, 760, 660)},
        {"760x660+200+-5", QRect(200, 100, 760, 660)},
        {"760x660+200+39", QRect(200, 100, 760, 660)},
        {"760x660+200+40", QRect(200, 40, 760, 660)},
        {"800x600+50+60+70", QRect(50, 60, 800, 600)},
        {"800x600", std::nullopt},
        {"800x600+50", std::nullopt},
        {"800X600+50+60", std::nullopt}, // only a lower-case x separates
        {"800xabc+50+60", std::nullopt},
        {"800x600++50+60", std::nullopt},
        {"", std::nullopt},
        // Beyond any screen, and short of where adding them up would overflow.
        {"99999999x99999999+2147483647+2147483647", QRect(1000000, 1000000, 1000000, 1000000)},
        {"-5x-2147483648+-2147483648+0", QRect(100, 100, -5, -1000000)},
    };
    for (const GeometryCase &c : cases)
        EXPECT_EQ(parse_win_geometry(QString::fromLatin1(c.text)), c.rect) << c.text;
}

TEST(WindowGeometry, SashAndFormat)
{
    EXPECT_EQ(parse_sash_pos("450"), 450);
    EXPECT_EQ(parse_sash_pos("-20"), -20);
    EXPECT_EQ(parse_sash_pos("wide"), 450);
    EXPECT_EQ(format_win_geometry(760, 660, -8, 30), "760x660+-8+30");
}

TEST(WindowGeometry, FittedToTheScreens)
{
    const QRect primary(0, 0, 1920, 1080);
    // A second monitor right of the primary, with a panel on its top.
    const QRect right(1920, 30, 1280, 994);
    const QList<QRect> screens{primary, right};
    struct Case
    {
        QRect stored;
        QRect fitted;
    };
    const Case cases[] = {
        {QRect(100, 100, 760, 660), QRect(100, 100, 760, 660)},
        {QRect(200, 40, 760, 660), QRect(200, 40, 760, 660)},
        // As large as the screen less room for the title bar, and with that room above.
        {QRect(100, 100, 99999999, 99999999), QRect(0, 40, 1920, 1040)},
        {QRect(1500, 900, 760, 660), QRect(1160, 420, 760, 660)},
        {QRect(2100, 100, 760, 660), QRect(2100, 100, 760, 660)},
        {QRect(2100, 100, 2000, 2000), QRect(1920, 70, 1280, 954)},
        {QRect(3000, 900, 760, 660), QRect(2440, 364, 760, 660)},
        // Off every screen: onto the one it overlaps most, or else the primary.
        {QRect(1800, 1100, 760, 660), QRect(1160, 420, 760, 660)},
        {QRect(5000, 5000, 760, 660), QRect(1160, 420, 760, 660)},
        {QRect(20000000, 100, 99999999, 660), QRect(0, 100, 1920, 660)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fit_to_screens(c.stored, screens), c.fitted)
            << c.stored.x() << "," << c.stored.y();
    EXPECT_EQ(fit_to_screens(QRect(5, 5, 10, 10), {}), QRect(5, 5, 10, 10));
}

TEST(WindowGeometry, NeitherPaneOfTheSplitterVanishes)
{
    // Upper pane at least 250, the strip at least 95, of a window 660 high.
    EXPECT_EQ(fit_sash(450, 660, 250, 95), (QList<int>{450, 210}));
    EXPECT_EQ(fit_sash(-100, 660, 250, 95), (QList<int>{250, 410}));
    EXPECT_EQ(fit_sash(0, 660, 250, 95), (QList<int>{250, 410}));
    EXPECT_EQ(fit_sash(5000, 660, 250, 95), (QList<int>{565, 95}));
    EXPECT_EQ(fit_sash(300, 200, 250, 95), (QList<int>{250, 95}));
}

} // namespace
