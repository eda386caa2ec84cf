#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// A Word document (.docx, an Office Open XML package), with just the operations the Word report
// uses. Text goes in as it stands, XML-escaped; characters that XML 1.0 forbids (control
// characters other than TAB, CR and LF, lone surrogates, U+FFFE and U+FFFF) are dropped, since
// one of them makes the whole package unreadable.
class DocxDocument
{
public:
    struct ParagraphRef
    {
        size_t index;
    };
    struct RunRef
    {
        size_t paragraph;
        size_t index;
    };
    struct RgbColor
    {
        std::uint8_t red, green, blue;
    };

    static constexpr std::int64_t EMU_PER_MM = 36000;

    // An empty document on the built-in default template (A4, the built-in heading styles).
    DocxDocument() = default;

    // A paragraph in the heading style of that level (1 to 9) at the end of the body.
    void add_heading(const QString &text, int level);

    // A paragraph of its own at the end holding the picture inline, width_emu wide, its height
    // in proportion to the pixel size. The file is read now and embedded byte for byte; throws
    // ReportError when it cannot be read or is not a PNG, JPEG, GIF, BMP or TIFF image.
    void add_picture(const QString &image_path, std::int64_t width_emu);

    // A paragraph in the default style at the end, empty or holding text as one run.
    ParagraphRef add_paragraph(const QString &text = QString());

    // A run at the end of the paragraph.
    RunRef add_run(ParagraphRef paragraph, const QString &text);
    void set_italic(RunRef run, bool italic);
    void set_color(RunRef run, RgbColor color);

    // Writes the package to path beside the file and renames it into place, so that an existing
    // file is replaced whole or not at all. Throws ReportError.
    void save(const QString &path) const;

private:
    // The zip package, built in memory.
    QByteArray package() const;

    struct Run
    {
        QString text;
        bool italic = false;
        std::optional<RgbColor> color;
    };
    struct Picture
    {
        QString relationship_id;
        QString name;
        std::int64_t width_emu;
        std::int64_t height_emu;
    };
    struct Paragraph
    {
        int heading_level = 0;
        std::vector<Run> runs;
        std::optional<Picture> picture;
    };
    struct Media
    {
        QString relationship_id;
        QString part_name; // "media/image1.png", relative to word/
        QString content_type;
        QByteArray bytes;
    };

    QByteArray document_xml() const;
    QByteArray relationships_xml() const;
    QByteArray content_types_xml() const;

    std::vector<Paragraph> paragraphs;
    std::vector<Media> media;
    // The same image added twice is stored once.
    QHash<QByteArray, size_t> media_by_digest;
};

// Height in EMU of a picture of the given pixel size shown width_emu wide, rounded to the nearest.
std::int64_t proportional_height_emu(std::int64_t width_emu, int pixel_width, int pixel_height);
