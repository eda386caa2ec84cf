#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Where Debian's tesseract-ocr-jpn and tesseract-ocr-eng put their data.
inline constexpr char DEBIAN_LANGUAGE_DATA[] = "/usr/share/tesseract-ocr/5/tessdata";

// The folders that may hold the language data, in the order they are tried: the program's own
// (<directory of the executable>/../share/torebina/tessdata, where the build puts the models it
// fetched and the installation puts them under the prefix; test and benchmark programs one
// folder below the build find the build's the same way), TESSDATA_PREFIX, Debian's.
QStringList language_data_folders();

struct LanguageDataChoice
{
    QString folder;          // empty when no folder holds every language
    QStringList passed_over; // folders that hold some of the data but not all of it whole: why
};

// The first of folders that holds a whole <language>.traineddata for every language of the set
// ("jpn+eng"). A folder without any of them is passed over silently (the program's own folder in
// a build without fetched models); one with a missing or damaged file is passed over with the
// reason, so that a broken installation falls back to the next folder instead of losing OCR.
LanguageDataChoice choose_language_data(const QStringList &folders, const QByteArray &languages);

// Why a file cannot be Tesseract language data, or "" when its table of contents is whole. The
// check reads only the table (a count and that many offsets into the file), which is enough for
// a truncated, empty or foreign file; Tesseract reports what it finds later itself.
QString traineddata_problem(const QString &path);
