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

TEST(Caption, RemovesOnlyTheBlanksBesideJapaneseCharacters)
{
    const std::pair<QString, QString> cases[] = {
        // Every kind of white space counts, and a run between Latin words becomes one space.
        {QStringLiteral(" a b\u3000c\td\u00a0e\u2003f "), QStringLiteral("a b c d e f")},
        {QStringLiteral("ファイル(F)"), QStringLiteral("ファイル(F)")},
        {QStringLiteral("Page 2"), QStringLiteral("Page 2")},
        {QStringLiteral("Save  As"), QStringLiteral("Save As")},
        {QStringLiteral("Find and Replace"), QStringLiteral("Find and Replace")},
        // OCR's blanks between Japanese characters, and beside them on one side only.
        {QStringLiteral("保 存 す る"), QStringLiteral("保存する")},
        {QStringLiteral("名前 を 付けて 保存 (A)"), QStringLiteral("名前を付けて保存(A)")},
        {QStringLiteral("ファイル\u3000 Edit"), QStringLiteral("ファイルEdit")},
        {QStringLiteral("OK 、 Cancel"), QStringLiteral("OK、Cancel")},
        // Full-width forms, half-width katakana and a kanji beyond the first plane.
        {QStringLiteral("ＡＢ Ｃ"), QStringLiteral("ＡＢＣ")},
        {QStringLiteral("ｶﾀ ｶﾅ"), QStringLiteral("ｶﾀｶﾅ")},
        {QStringLiteral("\U00020B9F 田"), QStringLiteral("\U00020B9F田")},
        // Hangul and accented Latin are not among them.
        {QStringLiteral("한 글"), QStringLiteral("한 글")},
        {QStringLiteral("café  au lait"), QStringLiteral("café au lait")},
        {QStringLiteral(" \u3000 "), QString()},
        {QString(), QString()},
    };
    for (const auto &[text, cleaned] : cases)
        EXPECT_EQ(remove_unneeded_spaces(text), cleaned) << text.toStdString();
}

TEST(Caption, StatusTags)
{
    EXPECT_EQ(status_tag('o', 'x'), "uia(o), ocr(x)");
    EXPECT_EQ(status_tag('-', '-'), "uia(-), ocr(-)");
    EXPECT_EQ(ERROR_TAG, "ERROR");
}

} // namespace
