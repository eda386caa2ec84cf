#include "capture/caption.h"

#include <gtest/gtest.h>

namespace {

TEST(Caption, CleaningToOneLine)
{
    struct Case
    {
        QString text;
        bool remove_spaces;
        QString caption;
    };
    const QString messy = QStringLiteral(" 保存\tファイル \r\n");
    const Case cases[] = {
        {messy, true, QStringLiteral("保存ファイル")},
        {messy, false, QStringLiteral("保存 ファイル")},
        {QStringLiteral("Open  File\u3000(O)"), true, QStringLiteral("Open File (O)")},
        {QStringLiteral(" Find and\tReplace\r\n"), true, QStringLiteral("Find and Replace")},
        {QStringLiteral("名前を付けて 保存\nSave As"), true,
         QStringLiteral("名前を付けて保存Save As")},
        {QStringLiteral("Open  File\u3000(O)"), false, QStringLiteral("Open  File\u3000(O)")},
        {QStringLiteral("a\nb\nc"), false, QStringLiteral("a b c")},
        {QString(), true, QStringLiteral("座標(500,400)付近の操作")},
        {QString(), false, QStringLiteral("座標(500,400)付近の操作")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(clean_caption(c.text, 500, 400, c.remove_spaces), c.caption)
            << c.text.toStdString();
    EXPECT_EQ(clean_caption(QString(), -3, 7, true), QStringLiteral("座標(-3,7)付近の操作"));
}

TEST(Caption, StatusTags)
{
    EXPECT_EQ(status_tag('o', 'x'), "uia(o), ocr(x)");
    EXPECT_EQ(status_tag('-', '-'), "uia(-), ocr(-)");
    EXPECT_EQ(ERROR_TAG, "ERROR");
}

} // namespace
