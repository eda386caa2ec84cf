#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

// One word an engine found: its text, where it stands in the image's pixels, how sure the engine
// is of it (0 to 100), and which text line of the image it belongs to (words of one line share
// the number; lines are numbered from 0 in the engine's reading order).
struct OcrWord
{
    QString text;
    QRect box;
    float confidence = 0;
    int line = 0;
    bool operator==(const OcrWord &) const = default;
};

// Turns an image into text. Safe to call from several threads at once.
// Throws PlatformError on failure.
class OcrEngine
{
public:
    virtual ~OcrEngine() = default;
    // Whether the facility is there; a null backend answers that it is not.
    virtual bool available() const { return true; }
    // Begins, in the background, what makes the first recognition quick (an engine that loads
    // for long). Without it that recognition does the work itself.
    virtual void prepare() {}
    // The text of the whole image, in reading order.
    virtual QString recognize(const QImage &image) = 0;
    // The words of the image read as sparse text, so that every separate piece of text on a
    // screen (a label, a button, its neighbours) is found on its own. The image is dark text on
    // a light ground, as the capture makes its strips. An engine that reads only whole texts
    // gives its text as one sure word over the whole image.
    virtual QList<OcrWord> recognize_words(const QImage &image)
    {
        const QString text = recognize(image);
        if (text.trimmed().isEmpty())
            return {};
        return {OcrWord{text, image.rect(), 100, 0}};
    }
    // The words as recognize_words finds them, read by surer and slower models of both
    // languages: for a strip that recognize_words was unsure of. An engine without them gives
    // nothing.
    virtual QList<OcrWord> recognize_careful_words(const QImage &) { return {}; }
    // The words as recognize_words finds them, read by a Japanese model alone: for a line that
    // the readings of both languages were unsure of. An engine without one gives nothing.
    virtual QList<OcrWord> recognize_japanese_words(const QImage &) { return {}; }
};
