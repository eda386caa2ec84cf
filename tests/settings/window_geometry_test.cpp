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

} // namespace
