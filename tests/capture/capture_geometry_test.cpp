#include "capture/capture_geometry.h"

#include <gtest/gtest.h>

namespace {

TEST(CaptureGeometry, BoxAroundTheClick)
{
    struct Case
    {
        qint64 x, y, w, h;
        CaptureRect rect;
    };
    const Case cases[] = {
        {500, 400, 80, 30, {460, 385, 540, 415}},
        {500, 400, 81, 31, {460, 385, 541, 416}},
        {10, 5, 80, 30, {-30, -10, 50, 20}},
        {100, 100, -41, -30, {121, 115, 80, 85}},
        {0, 0, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rect_around_click(c.x, c.y, c.w, c.h), c.rect) << c.x << "," << c.w;
}

TEST(CaptureGeometry, ClampedCrop)
{
    const QSize screen(1920, 1080);
    struct Case
    {
        CaptureRect rect;
        QRect crop;
    };
    const Case cases[] = {
        {{460, 385, 540, 415}, QRect(460, 385, 80, 30)},
        {{-30, -10, 50, 20}, QRect(0, 0, 50, 20)},
        {{100, 100, 100, 100}, QRect(100, 100, 2, 2)},
        {{1919, 1079, 1919, 1079}, QRect(1919, 1079, 1, 1)},
        {{540, 415, 460, 385}, QRect(460, 385, 80, 30)},
        {{121, 115, 80, 85}, QRect(80, 85, 41, 30)},
        {{-5000, -5000, 99999, 99999}, QRect(0, 0, 1920, 1080)},
        // Wholly right of and below the image: the empty edge, grown nowhere.
        {{3000, 2000, 3080, 2030}, QRect(1920, 1080, 0, 0)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(clamp_capture_rect(c.rect, screen), c.crop) << c.rect.start_x;
}

TEST(CaptureGeometry, OcrImageSizes)
{
    const QSize screen(1920, 1080);
    EXPECT_EQ(ocr_box_around_click(500, 400, screen), QRect(440, 380, 120, 40));
    EXPECT_EQ(ocr_box_around_click(10, 5, screen), QRect(0, 0, 70, 25));
    EXPECT_EQ(ocr_box_around_click(1919, 1079, screen), QRect(1859, 1059, 61, 21));

    EXPECT_EQ(whole_frame_ocr_size({80, 30}), QSize(300, 100));
    EXPECT_EQ(whole_frame_ocr_size({400, 50}), QSize(1200, 150));
    EXPECT_EQ(whole_frame_ocr_size({299, 500}), QSize(897, 1500));
    EXPECT_EQ(whole_frame_ocr_size({300, 100}), QSize(300, 100));
    EXPECT_EQ(whole_frame_ocr_size({1920, 1080}), QSize(1920, 1080));
}

// What a desktop that grabs at presses is asked to take: the box as a click would capture it,
// ordered and bounded, and the OCR strip.
TEST(CaptureGeometry, WhatIsGrabbedAroundAPress)
{
    using Target = PressGrab::Target;
    const QRect strip(-60, -20, 120, 40);
    struct Case
    {
        const char *target;
        qint64 width, height;
        PressGrab grab;
    };
    const Case cases[] = {
        {"rect", 80, 30, {Target::Box, QRect(-40, -15, 80, 30), strip}},
        {"rect", 81, 31, {Target::Box, QRect(-40, -15, 81, 31), strip}},
        {"window", 80, 30, {Target::Window, QRect(-40, -15, 80, 30), strip}},
        {"desktop", 80, 30, {Target::Desktop, QRect(-40, -15, 80, 30), strip}},
        {"Window", 80, 30, {Target::Box, QRect(-40, -15, 80, 30), strip}},
        {"rect", -80, 30, {Target::Box, QRect(-40, -15, 80, 30), strip}},
        {"rect", 1LL << 40, 30, {Target::Box, QRect(-16384, -15, 32768, 30), strip}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(press_grab_for(QString::fromLatin1(c.target), c.width, c.height), c.grab)
            << c.target << " " << c.width;
}

} // namespace
