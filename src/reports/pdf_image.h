#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// A record's PNG as a PDF image: samples compressed with Flate, rows carrying PNG's per-row
// filter (the PDF /Predictor 15), so that a reader gets the PNG's own pixels back.
struct PdfImage
{
    int width = 0;
    int height = 0;
    // 1 grey, 3 RGB; 1 also for a palette image, whose entries are in palette.
    int colors = 3;
    int bits_per_component = 8;
    // RGB triples; empty unless the samples index a palette.
    QByteArray palette;
    QByteArray samples;
    bool has_alpha = false;
    // The alpha channel as a soft mask with the same bits per component.
    QByteArray alpha;

    // Everything but the compressed data.
    bool same_format(const PdfImage &other) const;
};

// What load_pdf_image will give, without the data: read from the PNG's chunks before its image
// data, without decoding. Throws ReportError naming the file when it is not a PNG.
PdfImage describe_pdf_image(const QString &path);

// A PNG whose samples a PDF can take as they are (grey, RGB or a palette without transparency,
// not interlaced; what our captures are) keeps its own filtered rows, after a check that its
// stream inflates to exactly them; a small picture's rows are compressed again at zlib's
// default level when that makes them smaller. Any other PNG is decoded and compressed anew,
// alpha apart.
// Throws ReportError naming the file when it cannot be read or is damaged.
PdfImage load_pdf_image(const QString &path);
