#include "docx_writer.h"

#include "report_error.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <zip.h>

namespace {

const char XML_DECLARATION[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

const char NS_W[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char NS_R[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char NS_RELS[] = "http://schemas.openxmlformats.org/package/2006/relationships";
const char REL_TYPE[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

const char STYLES_RELATIONSHIP[] = "rId1";
const char SETTINGS_RELATIONSHIP[] = "rId2";
const int FIRST_MEDIA_RELATIONSHIP = 3;

bool is_xml_character(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Element content: &, < and > escaped, characters that XML forbids dropped.
void append_escaped(QString &out, QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.append(c);
            out.append(text[++i]);
            continue;
        }
        if (c.isSurrogate() || !is_xml_character(c.unicode()))
            continue;
        switch (c.unicode()) {
        case u'&':
            out.append(QLatin1String("&amp;"));
            break;
        case u'<':
            out.append(QLatin1String("&lt;"));
            break;
        case u'>':
            out.append(QLatin1String("&gt;"));
            break;
        default:
            out.append(c);
        }
    }
}

// A run's text: TAB becomes a tab, CR and LF line breaks, as word processors read them.
void append_run_text(QString &out, const QString &text)
{
    qsizetype start = 0;
    const auto flush = [&](qsizetype end) {
        if (end <= start)
            return;
        out.append(QLatin1String("<w:t xml:space=\"preserve\">"));
        append_escaped(out, QStringView(text).mid(start, end - start));
        out.append(QLatin1String("</w:t>"));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'\t' && c != u'\n' && c != u'\r')
            continue;
        flush(i);
        out.append(c == u'\t' ? QLatin1String("<w:tab/>") : QLatin1String("<w:br/>"));
        start = i + 1;
    }
    flush(text.size());
}

QString hex_color(DocxDocument::RgbColor c)
{
    return QStringLiteral("%1%2%3")
        .arg(int(c.red), 2, 16, QLatin1Char('0'))
        .arg(int(c.green), 2, 16, QLatin1Char('0'))
        .arg(int(c.blue), 2, 16, QLatin1Char('0'))
        .toUpper();
}

struct ImageKind
{
    QString extension;
    QString content_type;
};

std::optional<ImageKind> image_kind(const QByteArray &format)
{
    if (format == "png")
        return ImageKind{QStringLiteral("png"), QStringLiteral("image/png")};
    if (format == "jpeg" || format == "jpg")
        return ImageKind{QStringLiteral("jpeg"), QStringLiteral("image/jpeg")};
    if (format == "gif")
        return ImageKind{QStringLiteral("gif"), QStringLiteral("image/gif")};
    if (format == "bmp")
        return ImageKind{QStringLiteral("bmp"), QStringLiteral("image/bmp")};
    if (format == "tiff" || format == "tif")
        return ImageKind{QStringLiteral("tiff"), QStringLiteral("image/tiff")};
    return std::nullopt;
}

// Every record image is a PNG: its size is in the first chunk, so the image reader and its
// format probing are left out for those.
std::optional<QSize> png_header_size(const QByteArray &bytes)
{
    static const char signature[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR";
    if (bytes.size() < 24 || std::memcmp(bytes.constData(), signature, 16) != 0)
        return std::nullopt;
    const quint32 width = qFromBigEndian<quint32>(bytes.constData() + 16);
    const quint32 height = qFromBigEndian<quint32>(bytes.constData() + 20);
    if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff)
        return std::nullopt;
    return QSize(int(width), int(height));
}

struct ZipDeleter
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipSourceDeleter
{
    void operator()(zip_source_t *source) const { zip_source_free(source); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipDeleter>;
using ZipSourcePtr = std::unique_ptr<zip_source_t, ZipSourceDeleter>;

struct PackagePart
{
    QByteArray name;
    QByteArray bytes;
    bool compress;
};

QString zip_error_text(zip_error_t *error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

// The zip archive built in memory.
QByteArray zip_package(const std::vector<PackagePart> &parts)
{
    zip_error_t error;
    zip_error_init(&error);
    ZipSourcePtr buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer)
        throw ReportError(QStringLiteral("docx: ") + zip_error_text(&error));
    ZipPtr archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
    if (!archive)
        throw ReportError(QStringLiteral("docx: ") + zip_error_text(&error));
    // The archive owns one reference now; ours keeps the bytes after zip_close.
    zip_source_keep(buffer.get());

    for (const PackagePart &part : parts) {
        // The bytes stay alive until zip_close, which reads them.
        zip_source_t *data = zip_source_buffer(archive.get(), part.bytes.constData(),
                                               zip_uint64_t(part.bytes.size()), 0);
        if (!data)
            throw ReportError(QStringLiteral("docx: ") +
                              zip_error_text(zip_get_error(archive.get())));
        const zip_int64_t index = zip_file_add(archive.get(), part.name.constData(), data, 0);
        if (index < 0) {
            zip_source_free(data);
            throw ReportError(QStringLiteral("docx: ") +
                              zip_error_text(zip_get_error(archive.get())));
        }
        // Images are compressed already.
        zip_set_file_compression(archive.get(), zip_uint64_t(index),
                                 part.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    if (zip_close(archive.get()) < 0)
        throw ReportError(QStringLiteral("docx: ") + zip_error_text(zip_get_error(archive.get())));
    (void)archive.release();

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(buffer.get(), &stat) < 0 || zip_source_open(buffer.get()) < 0)
        throw ReportError(QStringLiteral("docx: ") +
                          zip_error_text(zip_source_error(buffer.get())));
    QByteArray out(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_source_read(buffer.get(), out.data(), stat.size);
    zip_source_close(buffer.get());
    if (read != zip_int64_t(stat.size))
        throw ReportError(QStringLiteral("docx: ") +
                          zip_error_text(zip_source_error(buffer.get())));
    return out;
}

QByteArray styles_xml()
{
    QString xml = QString::fromLatin1(XML_DECLARATION);
    xml += QStringLiteral("<w:styles xmlns:w=\"%1\">").arg(QLatin1String(NS_W));
    // Fonts Word offers everywhere; other systems substitute their own, with a Japanese face for
    // Japanese text.
    xml += QStringLiteral(
        "<w:docDefaults><w:rPrDefault><w:rPr>"
        "<w:rFonts w:ascii=\"Calibri\" w:eastAsia=\"Yu Gothic\" w:hAnsi=\"Calibri\" "
        "w:cs=\"Calibri\"/>"
        "<w:sz w:val=\"21\"/><w:szCs w:val=\"21\"/>"
        "<w:lang w:val=\"en-US\" w:eastAsia=\"ja-JP\" w:bidi=\"ar-SA\"/>"
        "</w:rPr></w:rPrDefault>"
        "<w:pPrDefault><w:pPr><w:spacing w:after=\"120\" w:line=\"259\" w:lineRule=\"auto\"/>"
        "</w:pPr></w:pPrDefault></w:docDefaults>"
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
        "<w:name w:val=\"Normal\"/><w:qFormat/></w:style>"
        "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\">"
        "<w:name w:val=\"Default Paragraph Font\"/><w:uiPriority w:val=\"1\"/><w:semiHidden/>"
        "<w:unhideWhenUsed/></w:style>"
        "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\">"
        "<w:name w:val=\"Normal Table\"/><w:uiPriority w:val=\"99\"/><w:semiHidden/>"
        "<w:unhideWhenUsed/><w:tblPr><w:tblInd w:w=\"0\" w:type=\"dxa\"/><w:tblCellMar>"
        "<w:top w:w=\"0\" w:type=\"dxa\"/><w:left w:w=\"108\" w:type=\"dxa\"/>"
        "<w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"108\" w:type=\"dxa\"/>"
        "</w:tblCellMar></w:tblPr></w:style>"
        "<w:style w:type=\"numbering\" w:default=\"1\" w:styleId=\"NoList\">"
        "<w:name w:val=\"No List\"/><w:uiPriority w:val=\"99\"/><w:semiHidden/>"
        "<w:unhideWhenUsed/></w:style>");
    // Readers know a heading by the style's built-in name ("heading 1"), not by its id.
    const int sizes[] = {32, 26, 24, 22, 22, 21, 21, 21, 21};
    for (int level = 1; level <= 9; ++level) {
        const int size = sizes[level - 1];
        xml += QStringLiteral("<w:style w:type=\"paragraph\" w:styleId=\"Heading%1\">"
                              "<w:name w:val=\"heading %1\"/><w:basedOn w:val=\"Normal\"/>"
                              "<w:next w:val=\"Normal\"/><w:uiPriority w:val=\"9\"/>%2<w:qFormat/>"
                              "<w:pPr><w:keepNext/><w:keepLines/>"
                              "<w:spacing w:before=\"%3\" w:after=\"120\"/>"
                              "<w:outlineLvl w:val=\"%4\"/></w:pPr>"
                              "<w:rPr><w:b/><w:bCs/><w:color w:val=\"2F5496\"/>"
                              "<w:sz w:val=\"%5\"/><w:szCs w:val=\"%5\"/></w:rPr></w:style>")
                   .arg(level)
                   .arg(level == 1 ? QString() : QStringLiteral("<w:unhideWhenUsed/>"))
                   .arg(level == 1 ? 360 : 200)
                   .arg(level - 1)
                   .arg(size);
    }
    xml += QStringLiteral("</w:styles>");
    return xml.toUtf8();
}

QByteArray settings_xml()
{
    return QByteArray(XML_DECLARATION) + "<w:settings xmlns:w=\"" + NS_W +
           "\"><w:zoom w:percent=\"100\"/><w:defaultTabStop w:val=\"840\"/>"
           "<w:characterSpacingControl w:val=\"doNotCompress\"/>"
           "<w:compat><w:compatSetting w:name=\"compatibilityMode\" "
           "w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/></w:compat>"
           "</w:settings>";
}

QByteArray package_relationships_xml()
{
    return QByteArray(XML_DECLARATION) + "<Relationships xmlns=\"" + NS_RELS + "\">" +
           "<Relationship Id=\"rId1\" Type=\"" + REL_TYPE +
           "officeDocument\" Target=\"word/document.xml\"/>"
           "<Relationship Id=\"rId2\" "
           "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
           "core-properties\" Target=\"docProps/core.xml\"/>"
           "<Relationship Id=\"rId3\" Type=\"" +
           REL_TYPE + "extended-properties\" Target=\"docProps/app.xml\"/></Relationships>";
}

QByteArray core_properties_xml()
{
    const QByteArray now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toLatin1();
    return QByteArray(XML_DECLARATION) +
           "<cp:coreProperties "
           "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:dcterms=\"http://purl.org/dc/terms/\" "
           "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
           "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" +
           now + "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + now +
           "</dcterms:modified></cp:coreProperties>";
}

QByteArray app_properties_xml()
{
    return QByteArray(XML_DECLARATION) +
           "<Properties "
           "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
           "<Application>Torebina</Application></Properties>";
}

} // namespace

std::int64_t proportional_height_emu(std::int64_t width_emu, int pixel_width, int pixel_height)
{
    return (width_emu * pixel_height * 2 + pixel_width) / (2 * std::int64_t(pixel_width));
}

void DocxDocument::add_heading(const QString &text, int level)
{
    Paragraph paragraph;
    paragraph.heading_level = std::clamp(level, 1, 9);
    paragraph.runs.push_back({text, false, std::nullopt});
    paragraphs.push_back(std::move(paragraph));
}

void DocxDocument::add_picture(const QString &image_path, std::int64_t width_emu)
{
    QFile file(image_path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(image_path + QStringLiteral(": ") + file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ReportError(image_path + QStringLiteral(": ") + file.errorString());

    std::optional<ImageKind> kind;
    std::optional<QSize> size = png_header_size(bytes);
    if (size) {
        kind = image_kind("png");
    } else {
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer);
        kind = image_kind(reader.format());
        if (kind && reader.size().isValid() && !reader.size().isEmpty())
            size = reader.size();
    }
    if (!kind || !size)
        throw ReportError(image_path + QStringLiteral(": 画像として読めません"));

    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    auto known = media_by_digest.constFind(digest);
    if (known == media_by_digest.cend()) {
        const size_t number = media.size() + 1;
        media.push_back({QStringLiteral("rId%1").arg(FIRST_MEDIA_RELATIONSHIP - 1 + number),
                         QStringLiteral("media/image%1.%2").arg(number).arg(kind->extension),
                         kind->content_type, bytes});
        known = media_by_digest.insert(digest, media.size() - 1);
    }

    Paragraph paragraph;
    paragraph.picture =
        Picture{media[*known].relationship_id, QFileInfo(image_path).fileName(), width_emu,
                proportional_height_emu(width_emu, size->width(), size->height())};
    paragraphs.push_back(std::move(paragraph));
}

DocxDocument::ParagraphRef DocxDocument::add_paragraph(const QString &text)
{
    Paragraph paragraph;
    if (!text.isEmpty())
        paragraph.runs.push_back({text, false, std::nullopt});
    paragraphs.push_back(std::move(paragraph));
    return {paragraphs.size() - 1};
}

DocxDocument::RunRef DocxDocument::add_run(ParagraphRef paragraph, const QString &text)
{
    std::vector<Run> &runs = paragraphs.at(paragraph.index).runs;
    runs.push_back({text, false, std::nullopt});
    return {paragraph.index, runs.size() - 1};
}

void DocxDocument::set_italic(RunRef run, bool italic)
{
    paragraphs.at(run.paragraph).runs.at(run.index).italic = italic;
}

void DocxDocument::set_color(RunRef run, RgbColor color)
{
    paragraphs.at(run.paragraph).runs.at(run.index).color = color;
}

QByteArray DocxDocument::document_xml() const
{
    QString xml = QString::fromLatin1(XML_DECLARATION);
    xml +=
        QStringLiteral(
            "<w:document xmlns:w=\"%1\" xmlns:r=\"%2\" "
            "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
            "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
            "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>")
            .arg(QLatin1String(NS_W), QLatin1String(NS_R));
    int drawing_id = 0;
    for (const Paragraph &paragraph : paragraphs) {
        if (paragraph.runs.empty() && !paragraph.picture) {
            xml += QLatin1String("<w:p/>");
            continue;
        }
        xml += QLatin1String("<w:p>");
        if (paragraph.heading_level > 0)
            xml += QStringLiteral("<w:pPr><w:pStyle w:val=\"Heading%1\"/></w:pPr>")
                       .arg(paragraph.heading_level);
        for (const Run &run : paragraph.runs) {
            xml += QLatin1String("<w:r>");
            if (run.italic || run.color) {
                xml += QLatin1String("<w:rPr>");
                if (run.italic)
                    xml += QLatin1String("<w:i/><w:iCs/>");
                if (run.color)
                    xml += QStringLiteral("<w:color w:val=\"%1\"/>").arg(hex_color(*run.color));
                xml += QLatin1String("</w:rPr>");
            }
            append_run_text(xml, run.text);
            xml += QLatin1String("</w:r>");
        }
        if (paragraph.picture) {
            const Picture &p = *paragraph.picture;
            ++drawing_id;
            QString name;
            append_escaped(name, p.name);
            // The drawing id must be unique in the document; the picture's own id may be 0.
            xml += QStringLiteral(
                       "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
                       "<wp:extent cx=\"%1\" cy=\"%2\"/><wp:docPr id=\"%3\" name=\"Picture %3\"/>"
                       "<wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/>"
                       "</wp:cNvGraphicFramePr><a:graphic><a:graphicData "
                       "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
                       "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"0\" name=\"%4\"/><pic:cNvPicPr/>"
                       "</pic:nvPicPr><pic:blipFill><a:blip r:embed=\"%5\"/><a:stretch>"
                       "<a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm>"
                       "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"%1\" cy=\"%2\"/></a:xfrm>"
                       "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
                       "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>")
                       .arg(QString::number(p.width_emu), QString::number(p.height_emu),
                            QString::number(drawing_id),
                            name.replace(u'"', QLatin1String("&quot;")), p.relationship_id);
        }
        xml += QLatin1String("</w:p>");
    }
    // A4 with margins of 25 mm at the sides: 160 mm of text width, room for a 150 mm picture.
    xml +=
        QLatin1String("<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
                      "<w:pgMar w:top=\"1701\" w:right=\"1417\" w:bottom=\"1417\" "
                      "w:left=\"1417\" w:header=\"851\" w:footer=\"992\" w:gutter=\"0\"/>"
                      "<w:cols w:space=\"425\"/><w:docGrid w:type=\"lines\" w:linePitch=\"360\"/>"
                      "</w:sectPr></w:body></w:document>");
    return xml.toUtf8();
}

QByteArray DocxDocument::relationships_xml() const
{
    QByteArray xml = QByteArray(XML_DECLARATION) + "<Relationships xmlns=\"" + NS_RELS + "\">" +
                     "<Relationship Id=\"" + STYLES_RELATIONSHIP + "\" Type=\"" + REL_TYPE +
                     "styles\" Target=\"styles.xml\"/><Relationship Id=\"" + SETTINGS_RELATIONSHIP +
                     "\" Type=\"" + REL_TYPE + "settings\" Target=\"settings.xml\"/>";
    for (const Media &m : media) {
        xml += "<Relationship Id=\"" + m.relationship_id.toLatin1() + "\" Type=\"" + REL_TYPE +
               "image\" Target=\"" + m.part_name.toLatin1() + "\"/>";
    }
    return xml + "</Relationships>";
}

QByteArray DocxDocument::content_types_xml() const
{
    QByteArray xml =
        QByteArray(XML_DECLARATION) +
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
    std::set<QString> extensions;
    for (const Media &m : media) {
        const QString extension = m.part_name.section(u'.', -1);
        if (extensions.insert(extension).second) {
            xml += "<Default Extension=\"" + extension.toLatin1() + "\" ContentType=\"" +
                   m.content_type.toLatin1() + "\"/>";
        }
    }
    xml += "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
           "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
           "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
           "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
           "<Override PartName=\"/word/settings.xml\" ContentType=\"application/"
           "vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>"
           "<Override PartName=\"/docProps/core.xml\" "
           "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
           "<Override PartName=\"/docProps/app.xml\" ContentType=\"application/"
           "vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
           "</Types>";
    return xml;
}

QByteArray DocxDocument::package() const
{
    std::vector<PackagePart> parts = {
        {"[Content_Types].xml", content_types_xml(), true},
        {"_rels/.rels", package_relationships_xml(), true},
        {"word/document.xml", document_xml(), true},
        {"word/_rels/document.xml.rels", relationships_xml(), true},
        {"word/styles.xml", styles_xml(), true},
        {"word/settings.xml", settings_xml(), true},
        {"docProps/core.xml", core_properties_xml(), true},
        {"docProps/app.xml", app_properties_xml(), true},
    };
    for (const Media &m : media)
        parts.push_back({"word/" + m.part_name.toLatin1(), m.bytes, false});
    return zip_package(parts);
}

void DocxDocument::save(const QString &path) const
{
    const QByteArray bytes = package();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(path + QStringLiteral(": ") + file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw ReportError(path + QStringLiteral(": ") + file.errorString());
}
