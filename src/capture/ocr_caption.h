#pragma once

#include "platform/ocr_engine.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

// Words the engine is less sure of than this (0 to 100) are left out of a caption: on screen
// cuts they are mostly the edges of controls read as letters.
inline constexpr float MIN_WORD_CONFIDENCE = 50;

// A reading of the quick model less sure than this (0 to 100, the mean of its words) is read
// once more by the careful ones, which cost half as much again. The quick model's wrong readings
// that the careful ones read right were less sure than this: a radio button's dot read as "e"
// before its label, a stray "日" after one, two kanji read as "AB" (bench captions, with Debian's
// Japanese and English models as the quick ones).
inline constexpr float SURE_QUICK_READING = 90;

// The same for a quick reading without CJK characters. Debian's Japanese model alone read every
// English label it got wrong below 85 ("Iogging", "Tmesday", "Save AS", a radio button's dot as
// "e" before "Landscape"), and those it read at 86 to 90 right: at 90 they were read twice for
// nothing (bench captions, five runs).
inline constexpr float SURE_QUICK_LATIN_READING = 86;

// A reading less sure than this (0 to 100, the mean of its words) is read once more by the
// Japanese model alone: small Japanese labels that both languages together read as Latin letters
// (大阪 as "AR", 横向き as "Rae") or drop as unsure came out so, and were read right alone.
inline constexpr float SURE_READING = 80;

// A gap between two words wider than this many times the line's height parts two texts. The
// height is the median of its words' heights, or of its CJK words' when that is taller.
inline constexpr double TEXT_GAP = 1.0;

// Whether a text can be a caption: it holds a letter, a digit or a CJK character other than the
// box shapes that check boxes and frames are read as ("回", "口"). "_", "||" and "回" cannot.
bool is_readable_text(const QString &text);

// Whether text holds kana or a CJK ideograph.
bool has_cjk(const QString &text);

// The caption of a click among the words an engine found around it: the sure words of the text
// line nearest the click, and of that line only the run of words the click is in or nearest to
// (a wide gap parts the texts of neighbouring controls on one line). click is in the image's
// pixels. Words are joined by one blank, except between two CJK characters. Empty when no sure,
// readable word is left.
QString caption_from_words(const QList<OcrWord> &words, QPoint click);

// The caption as caption_from_words picks it, with where its words stand in the image and how
// sure the engine is of it: the mean confidence of those words (0 for no caption).
struct OcrReading
{
    QString text;
    QRect box;
    float confidence = 0;
};
OcrReading reading_from_words(const QList<OcrWord> &words, QPoint click);
