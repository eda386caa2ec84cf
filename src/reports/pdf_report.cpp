#include "pdf_report.h"

#include "pdf_image.h"
#include "record_order.h"
#include "records/history_format.h"
#include "report_error.h"

#include <QPointF>
#include <QRectF>
#include <QSaveFile>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <map>
#include <memory>
#include <optional>
#include <pango/pangocairo.h>
#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr double PT_PER_MM = 72 / 25.4;
// A4 with the Word document's margins: 30 mm at the top, 25 mm elsewhere.
constexpr double PAGE_WIDTH = 210 * PT_PER_MM;
constexpr double PAGE_HEIGHT = 297 * PT_PER_MM;
constexpr double MARGIN_TOP = 30 * PT_PER_MM;
constexpr double MARGIN_SIDE = 25 * PT_PER_MM;
constexpr double MARGIN_BOTTOM = 25 * PT_PER_MM;
constexpr double TEXT_WIDTH = PAGE_WIDTH - 2 * MARGIN_SIDE;
constexpr double TEXT_TOP = MARGIN_TOP;
constexpr double TEXT_BOTTOM = PAGE_HEIGHT - MARGIN_BOTTOM;
constexpr double HEADING_SPACE_BEFORE = 18;
constexpr double PARAGRAPH_SPACE_AFTER = 6;
constexpr double HEADING_POINTS = 16;
constexpr double BODY_POINTS = 10.5;

constexpr double MAX_PICTURE_WIDTH_MM = 150;
constexpr double MM_PER_PIXEL = 0.2;

template <typename T, void (*release)(T *)> struct Releaser
{
    void operator()(T *p) const { release(p); }
};
using Surface = std::unique_ptr<cairo_surface_t, Releaser<cairo_surface_t, cairo_surface_destroy>>;
using Cairo = std::unique_ptr<cairo_t, Releaser<cairo_t, cairo_destroy>>;
using FontOptions = std::unique_ptr<cairo_font_options_t,
                                    Releaser<cairo_font_options_t, cairo_font_options_destroy>>;
using FontDescription =
    std::unique_ptr<PangoFontDescription,
                    Releaser<PangoFontDescription, pango_font_description_free>>;
using FcPatternRef = std::unique_ptr<FcPattern, Releaser<FcPattern, FcPatternDestroy>>;
struct GObjectUnref
{
    void operator()(gpointer p) const { g_object_unref(p); }
};
template <typename T> using GObject = std::unique_ptr<T, GObjectUnref>;

// Control characters would show as boxes, and a NUL would cut a bookmark's title short; the
// Word document drops them the same way.
QByteArray printable_utf8(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
            out += c;
    }
    return out.toUtf8();
}

QString pdf_number(double value)
{
    return QString::number(value, 'f', 3);
}

struct PlacedPicture
{
    int page = 0; // from 0
    QRectF box;   // points, from the page's top left
    QString path;
    PdfImage format;
};

cairo_status_t append_to_string(void *closure, const unsigned char *data, unsigned int length)
{
    static_cast<std::string *>(closure)->append(reinterpret_cast<const char *>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Lays out the text and the bookmarks with cairo and Pango, leaving room for the pictures: cairo
// would store each picture's pixels compressed anew (measured up to 1.5 times the PNG), so qpdf
// puts the PNG's own stream in afterwards.
class Typesetter
{
public:
    explicit Typesetter(const QString &family)
    {
        surface.reset(cairo_pdf_surface_create_for_stream(append_to_string, &output, PAGE_WIDTH,
                                                          PAGE_HEIGHT));
        cairo_pdf_surface_restrict_to_version(surface.get(), CAIRO_PDF_VERSION_1_5);
        cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, "履歴表示");
        cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "トレビナ");
        cr.reset(cairo_create(surface.get()));
        // A font map of this export's own: the default one belongs to the thread that made it.
        font_map.reset(pango_cairo_font_map_new());
        context.reset(pango_font_map_create_context(font_map.get()));
        // Hinted metrics would round every advance to whole points.
        FontOptions options(cairo_font_options_create());
        cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(context.get(), options.get());
        // Pango's default of 96 dpi would set a size of 16 points at 21.3 of the page's points.
        pango_cairo_context_set_resolution(context.get(), 72);
        pango_cairo_update_context(cr.get(), context.get());

        heading = make_layout(family, HEADING_POINTS, PANGO_WEIGHT_BOLD, PANGO_STYLE_NORMAL);
        body = make_layout(family, BODY_POINTS, PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL);
        note = make_layout(family, BODY_POINTS, PANGO_WEIGHT_NORMAL, PANGO_STYLE_ITALIC);
    }

    void add_record(const Record &record)
    {
        // The heading as the Word document writes it: the fields joined by two blanks.
        const QByteArray title = printable_utf8(history_fields(record).join(QStringLiteral("  ")));
        pango_layout_set_text(heading.get(), title.constData(), int(title.size()));
        const double heading_height = layout_height(heading.get());

        std::optional<PlacedPicture> picture;
        double body_height = 0;
        if (!record.image_file.isEmpty()) {
            picture.emplace();
            picture->path = record.image_file;
            picture->format = describe_pdf_image(record.image_file);
            // A heading and its picture fit on one page together, unless the heading alone
            // takes more than half of it.
            const double room = TEXT_BOTTOM - TEXT_TOP -
                                std::min(heading_height, (TEXT_BOTTOM - TEXT_TOP) / 2) -
                                PARAGRAPH_SPACE_AFTER;
            const QSizeF size_mm = pdf_picture_size_mm(
                QSize(picture->format.width, picture->format.height), room / PT_PER_MM);
            picture->box.setSize(size_mm * PT_PER_MM);
            body_height = picture->box.height();
        } else {
            set_text(note.get(), QStringLiteral("（画像が見つかりません）"));
            body_height = layout_height(note.get());
        }

        const bool at_top = y == TEXT_TOP;
        if (!at_top &&
            y + HEADING_SPACE_BEFORE + heading_height + PARAGRAPH_SPACE_AFTER + body_height >
                TEXT_BOTTOM)
            new_page();
        else if (!at_top)
            y += HEADING_SPACE_BEFORE;

        cairo_set_source_rgb(cr.get(), 0x2f / 255.0, 0x54 / 255.0, 0x96 / 255.0);
        const int heading_page = page;
        const double heading_top = y;
        draw_lines(heading.get());
        const QByteArray destination = QStringLiteral("page=%1 pos=[%2 %3]")
                                           .arg(heading_page + 1)
                                           .arg(pdf_number(MARGIN_SIDE), pdf_number(heading_top))
                                           .toUtf8();
        cairo_pdf_surface_add_outline(surface.get(), CAIRO_PDF_OUTLINE_ROOT, title.constData(),
                                      destination.constData(), cairo_pdf_outline_flags_t(0));
        y += PARAGRAPH_SPACE_AFTER;

        if (picture) {
            if (y + body_height > TEXT_BOTTOM)
                new_page();
            picture->page = page;
            picture->box.moveTopLeft(QPointF(MARGIN_SIDE, y));
            pictures.push_back(*picture);
            y += body_height + PARAGRAPH_SPACE_AFTER;
        } else {
            cairo_set_source_rgb(cr.get(), 150 / 255.0, 150 / 255.0, 150 / 255.0);
            draw_lines(note.get());
            y += PARAGRAPH_SPACE_AFTER;
        }
    }

    void add_paragraph(const QString &text)
    {
        set_text(body.get(), text);
        cairo_set_source_rgb(cr.get(), 0, 0, 0);
        draw_lines(body.get());
        y += PARAGRAPH_SPACE_AFTER;
    }

    // The PDF without pictures, and where each picture goes.
    std::string finish()
    {
        cairo_show_page(cr.get());
        cr.reset();
        cairo_surface_finish(surface.get());
        if (const cairo_status_t status = cairo_surface_status(surface.get()))
            throw ReportError(QStringLiteral("PDF を組版できません: ") +
                              QString::fromUtf8(cairo_status_to_string(status)));
        return std::move(output);
    }

    std::vector<PlacedPicture> pictures;

private:
    GObject<PangoLayout> make_layout(const QString &family, double points, PangoWeight weight,
                                     PangoStyle style)
    {
        GObject<PangoLayout> layout(pango_layout_new(context.get()));
        FontDescription font(pango_font_description_new());
        pango_font_description_set_family(font.get(), family.toUtf8().constData());
        pango_font_description_set_size(font.get(), int(points * PANGO_SCALE));
        pango_font_description_set_weight(font.get(), weight);
        pango_font_description_set_style(font.get(), style);
        pango_layout_set_font_description(layout.get(), font.get());
        pango_layout_set_width(layout.get(), int(TEXT_WIDTH * PANGO_SCALE));
        // A caption without blanks still breaks, between any two characters if it must.
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
        return layout;
    }

    static void set_text(PangoLayout *layout, const QString &text)
    {
        const QByteArray utf8 = printable_utf8(text);
        pango_layout_set_text(layout, utf8.constData(), int(utf8.size()));
    }

    static double layout_height(PangoLayout *layout)
    {
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        return double(logical.height) / PANGO_SCALE;
    }

    // Line by line, so that a heading longer than a page goes on over the next.
    void draw_lines(PangoLayout *layout)
    {
        PangoLayoutIter *iter = pango_layout_get_iter(layout);
        do {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            const double line_height = double(logical.height) / PANGO_SCALE;
            if (y + line_height > TEXT_BOTTOM && y > TEXT_TOP)
                new_page();
            const double baseline =
                y + double(pango_layout_iter_get_baseline(iter) - logical.y) / PANGO_SCALE;
            cairo_move_to(cr.get(), MARGIN_SIDE + double(logical.x) / PANGO_SCALE, baseline);
            pango_cairo_show_layout_line(cr.get(), pango_layout_iter_get_line_readonly(iter));
            y += line_height;
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);
    }

    void new_page()
    {
        cairo_show_page(cr.get());
        ++page;
        y = TEXT_TOP;
    }

    std::string output;
    Surface surface;
    Cairo cr;
    GObject<PangoFontMap> font_map;
    GObject<PangoContext> context;
    GObject<PangoLayout> heading;
    GObject<PangoLayout> body;
    GObject<PangoLayout> note;
    int page = 0;
    double y = TEXT_TOP;
};

// Hands qpdf each picture's compressed samples while the file is written, one picture in memory
// at a time. A failure is kept and written as nothing; the caller throws it afterwards, since
// qpdf reports what it does not expect as a warning only.
class PictureStreams : public QPDFObjectHandle::StreamDataProvider
{
public:
    struct Source
    {
        QString path;
        PdfImage format;
        bool alpha = false;
    };

    void add(QPDFObjGen object, Source source) { sources.emplace(object, std::move(source)); }

    void provideStreamData(QPDFObjGen const &object, Pipeline *pipeline) override
    {
        const auto it = sources.find(object);
        if (it == sources.end() || !failure.isEmpty())
            return;
        const Source &source = it->second;
        try {
            if (loaded_path != source.path) {
                loaded = load_pdf_image(source.path);
                loaded_path = source.path;
            }
            if (!loaded.same_format(source.format))
                throw ReportError(source.path +
                                  QStringLiteral(": 書き出しの途中で画像が変わりました"));
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
            return;
        }
        const QByteArray &data = source.alpha ? loaded.alpha : loaded.samples;
        pipeline->write(reinterpret_cast<const unsigned char *>(data.constData()),
                        size_t(data.size()));
        pipeline->finish();
    }

    QString failure;

private:
    std::map<QPDFObjGen, Source> sources;
    QString loaded_path;
    PdfImage loaded;
};

// qpdf's output straight into the file that replaces the report.
class SaveFilePipeline : public Pipeline
{
public:
    explicit SaveFilePipeline(QSaveFile &file) : Pipeline("report file", nullptr), file(file) {}

    void write(unsigned char const *data, size_t length) override
    {
        if (!failed &&
            file.write(reinterpret_cast<const char *>(data), qint64(length)) != qint64(length))
            failed = true;
    }
    void finish() override {}

    bool failed = false;

private:
    QSaveFile &file;
};

QPDFObjectHandle name(const char *text)
{
    return QPDFObjectHandle::newName(text);
}

// A picture's colour space and decoding parameters, one object for all pictures that have the
// same: a screen's captures mostly share a width, and each copy cost some 40 bytes a picture.
class SharedImageKeys
{
public:
    explicit SharedImageKeys(QPDF &pdf) : pdf(pdf) {}

    QPDFObjectHandle color_space(const QByteArray &palette)
    {
        QPDFObjectHandle &shared = palettes[palette];
        if (shared.isInitialized())
            return shared;
        shared = pdf.makeIndirectObject(
            QPDFObjectHandle::newArray({name("/Indexed"), name("/DeviceRGB"),
                                        QPDFObjectHandle::newInteger(palette.size() / 3 - 1),
                                        QPDFObjectHandle::newString(palette.toStdString())}));
        return shared;
    }

    QPDFObjectHandle parameters(int colors, int bits_per_component, int width)
    {
        QPDFObjectHandle &shared = predictors[{colors, bits_per_component, width}];
        if (shared.isInitialized())
            return shared;
        QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
        dict.replaceKey("/Predictor", QPDFObjectHandle::newInteger(15));
        dict.replaceKey("/Colors", QPDFObjectHandle::newInteger(colors));
        if (bits_per_component != 8)
            dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(bits_per_component));
        dict.replaceKey("/Columns", QPDFObjectHandle::newInteger(width));
        shared = pdf.makeIndirectObject(dict);
        return shared;
    }

private:
    static QPDFObjectHandle name(const char *text) { return QPDFObjectHandle::newName(text); }

    QPDF &pdf;
    std::map<QByteArray, QPDFObjectHandle> palettes;
    std::map<std::tuple<int, int, int>, QPDFObjectHandle> predictors;
};

QPDFObjectHandle image_stream(QPDF &pdf, SharedImageKeys &shared, const PdfImage &format,
                              bool alpha, const std::shared_ptr<PictureStreams> &streams,
                              const QString &path)
{
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf);
    QPDFObjectHandle dict = stream.getDict();
    const int colors = alpha ? 1 : format.colors;
    // Only what a reader needs: with many small pictures every key weighs (/Type is optional,
    // 8 bits per component the predictor's default).
    dict.replaceKey("/Subtype", name("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(format.width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(format.height));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(format.bits_per_component));
    if (!alpha && !format.palette.isEmpty())
        dict.replaceKey("/ColorSpace", shared.color_space(format.palette));
    else
        dict.replaceKey("/ColorSpace", name(colors == 3 ? "/DeviceRGB" : "/DeviceGray"));
    stream.replaceStreamData(streams, name("/FlateDecode"),
                             shared.parameters(colors, format.bits_per_component, format.width));
    streams->add(stream.getObjGen(), {path, format, alpha});
    return stream;
}

// The pictures are drawn before cairo's text, each in its own q ... Q, so that they are placed in
// the page's plain coordinates; they never overlap the text, so the order does not show.
void place_pictures(QPDF &pdf, const std::vector<PlacedPicture> &pictures,
                    const std::shared_ptr<PictureStreams> &streams)
{
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    std::vector<std::string> operators(pages.size());
    SharedImageKeys shared(pdf);
    int serial = 0;
    for (const PlacedPicture &picture : pictures) {
        if (picture.page >= int(pages.size()))
            throw ReportError(QStringLiteral("PDF のページ数が合いません"));
        QPDFPageObjectHelper &page = pages[size_t(picture.page)];
        QPDFObjectHandle resources = page.getAttribute("/Resources", true);
        if (!resources.isDictionary()) {
            resources = QPDFObjectHandle::newDictionary();
            page.getObjectHandle().replaceKey("/Resources", resources);
        }
        if (!resources.getKey("/XObject").isDictionary())
            resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
        QPDFObjectHandle xobjects = resources.getKey("/XObject");

        QPDFObjectHandle image =
            image_stream(pdf, shared, picture.format, false, streams, picture.path);
        if (picture.format.has_alpha)
            image.getDict().replaceKey(
                "/SMask", image_stream(pdf, shared, picture.format, true, streams, picture.path));
        std::string key;
        do {
            key = "/P" + std::to_string(++serial);
        } while (xobjects.hasKey(key));
        xobjects.replaceKey(key, image);

        const QRectF &box = picture.box;
        operators[size_t(picture.page)] +=
            QStringLiteral("q %1 0 0 %2 %3 %4 cm %5 Do Q\n")
                .arg(pdf_number(box.width()), pdf_number(box.height()), pdf_number(box.left()),
                     pdf_number(PAGE_HEIGHT - box.bottom()), QString::fromStdString(key))
                .toStdString();
    }
    // One content stream a page rather than three: with ten small pictures a page, each
    // stream's object and compression weighed some ten bytes a picture.
    for (size_t i = 0; i < pages.size(); ++i) {
        if (operators[i].empty())
            continue;
        Pl_String text("page contents", nullptr, operators[i]);
        pages[i].pipeContents(&text);
        pages[i].getObjectHandle().replaceKey("/Contents",
                                              QPDFObjectHandle::newStream(&pdf, operators[i]));
    }
}

} // namespace

QSizeF pdf_picture_size_mm(QSize pixels, double max_height_mm)
{
    if (pixels.isEmpty())
        return QSizeF();
    double width = std::min(MAX_PICTURE_WIDTH_MM, pixels.width() * MM_PER_PIXEL);
    double height = width * pixels.height() / pixels.width();
    if (height > max_height_mm && max_height_mm > 0) {
        width *= max_height_mm / height;
        height = max_height_mm;
    }
    return QSizeF(width, height);
}

QString pdf_text_font_family()
{
    // IPA P Gothic first: cairo 1.16 subsets a TrueType font to the glyphs used, but keeps much
    // of Noto Sans CJK's subroutines, about 55 KB more in every PDF for each weight. Any other
    // font with Japanese serves when it is missing.
    FcPatternRef pattern(FcNameParse(reinterpret_cast<const FcChar8 *>("IPAPGothic:lang=ja")));
    if (!pattern || !FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern))
        throw ReportError(QStringLiteral("fontconfig を使えません"));
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    FcPatternRef match(FcFontMatch(nullptr, pattern.get(), &result));
    FcCharSet *characters = nullptr;
    FcChar8 *family = nullptr;
    bool japanese = match &&
                    FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &characters) == FcResultMatch &&
                    FcPatternGetString(match.get(), FC_FAMILY, 0, &family) == FcResultMatch;
    // Hiragana, katakana and kanji: fontconfig answers with its best font even without them.
    for (const char32_t c : {U'あ', U'ア', U'漢', U'字'})
        japanese = japanese && FcCharSetHasChar(characters, c);
    if (!japanese)
        throw ReportError(QStringLiteral("日本語の文字を持つフォントが見つかりません "
                                         "(fontconfig; fonts-ipafont-gothic か fonts-noto-cjk "
                                         "を入れてください)"));
    return QString::fromUtf8(reinterpret_cast<const char *>(family));
}

void write_history_pdf(const QList<Record> &records, const QString &output_file)
{
    Typesetter typesetter(pdf_text_font_family());
    if (records.isEmpty())
        typesetter.add_paragraph(QStringLiteral("条件に一致する履歴はありません。"));
    for (const Record &record : in_number_order(records))
        typesetter.add_record(record);
    const std::string layout = typesetter.finish();

    QSaveFile file(output_file);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(output_file + QStringLiteral(": ") + file.errorString());
    auto streams = std::make_shared<PictureStreams>();
    SaveFilePipeline output(file);
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("layout", layout.data(), layout.size());
        place_pictures(pdf, typesetter.pictures, streams);
        QPDFWriter writer(pdf);
        writer.setOutputPipeline(&output);
        // The pictures' streams go out as they are: decoding would undo the PNG's compression.
        writer.setDecodeLevel(qpdf_dl_none);
        // Dictionaries, bookmarks and page objects compressed together: with many small pictures
        // they would otherwise weigh as much as the pictures.
        writer.setObjectStreamMode(qpdf_o_generate);
        // zlib's best for what qpdf compresses, the page contents and the object streams (the
        // pictures pass through as they are): some 2 KB less for 999 small records. The level is
        // qpdf's for the whole process; nothing else here compresses with qpdf.
        Pl_Flate::setCompressionLevel(9);
        writer.write();
    } catch (const ReportError &) {
        throw;
    } catch (const std::exception &e) {
        if (streams->failure.isEmpty())
            throw ReportError(output_file + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    if (!streams->failure.isEmpty())
        throw ReportError(streams->failure);
    if (output.failed || !file.commit())
        throw ReportError(output_file + QStringLiteral(": ") + file.errorString());
}
