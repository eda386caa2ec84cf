#include "ocr_caption.h"

#include <QMap>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool is_box_shape(QChar c)
{
    static const QString shapes = QStringLiteral("回口囗ロ□■☐☑☒");
    return shapes.contains(c);
}

bool is_cjk(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x3040 && u <= 0x30ff) || (u >= 0x3400 && u <= 0x9fff) ||
           (u >= 0xf900 && u <= 0xfaff) || (u >= 0xff66 && u <= 0xff9f);
}

double distance(QPoint p, const QRect &r)
{
    const double dx = std::max({r.left() - p.x(), 0, p.x() - r.right()});
    const double dy = std::max({r.top() - p.y(), 0, p.y() - r.bottom()});
    return std::hypot(dx, dy);
}

QRect bounds(const QList<OcrWord> &words)
{
    QRect r;
    for (const OcrWord &w : words)
        r |= w.box;
    return r;
}

int median(QList<int> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The line's words from left to right, cut into runs at wide gaps.
QList<QList<OcrWord>> runs_of(QList<OcrWord> line)
{
    std::sort(line.begin(), line.end(),
              [](const OcrWord &a, const OcrWord &b) { return a.box.left() < b.box.left(); });
    QList<int> heights;
    QList<int> cjk_heights;
    for (const OcrWord &w : line) {
        heights.append(w.box.height());
        if (std::any_of(w.text.begin(), w.text.end(), is_cjk))
            cjk_heights.append(w.box.height());
    }
    // CJK characters fill the font's em, while Latin words stand only as tall as their capitals,
    // and a font sets a wider space between the two ("USB デバイス").
    const double gap = TEXT_GAP * std::max(median(heights), median(cjk_heights));
    QList<QList<OcrWord>> runs;
    for (const OcrWord &w : line) {
        if (runs.isEmpty() || w.box.left() - runs.last().last().box.right() > gap)
            runs.append(QList<OcrWord>());
        runs.last().append(w);
    }
    return runs;
}

QString joined(const QList<OcrWord> &words)
{
    QString text;
    for (const OcrWord &w : words) {
        const QString word = w.text.trimmed();
        if (!text.isEmpty() && !(is_cjk(text.back()) && is_cjk(word.front())))
            text += u' ';
        text += word;
    }
    return text;
}

} // namespace

bool is_readable_text(const QString &text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.isLetterOrNumber() && !is_box_shape(c); });
}

bool has_cjk(const QString &text)
{
    return std::any_of(text.begin(), text.end(), is_cjk);
}

OcrReading reading_from_words(const QList<OcrWord> &words, QPoint click)
{
    QMap<int, QList<OcrWord>> lines;
    for (const OcrWord &w : words) {
        if (w.confidence >= MIN_WORD_CONFIDENCE && is_readable_text(w.text))
            lines[w.line].append(w);
    }
    QList<OcrWord> best;
    double best_distance = std::numeric_limits<double>::infinity();
    for (const QList<OcrWord> &line : lines) {
        for (const QList<OcrWord> &run : runs_of(line)) {
            const double d = distance(click, bounds(run));
            if (d < best_distance) {
                best_distance = d;
                best = run;
            }
        }
    }
    OcrReading reading;
    if (best.isEmpty())
        return reading;
    reading.text = joined(best);
    reading.box = bounds(best);
    float sum = 0;
    for (const OcrWord &w : best)
        sum += w.confidence;
    reading.confidence = sum / float(best.size());
    return reading;
}

QString caption_from_words(const QList<OcrWord> &words, QPoint click)
{
    return reading_from_words(words, click).text;
}
