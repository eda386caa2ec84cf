#pragma once

#include "history_input.h"
#include "platform/file_opener.h"

#include <QString>
#include <cstdint>
#include <optional>

// The Word report: for each record a level-1 heading and its picture, 150 mm wide, in
// history_report.docx, opened with the application associated with .docx files.
class create_history_Docx
{
public:
    static constexpr std::int64_t PICTURE_WIDTH_EMU = 150 * 36000;

    // The folder and file names are relative to the working directory.
    explicit create_history_Docx(
        FileOpener &opener, const QString &input_folder = QStringLiteral("history"),
        const QString &input_file_name = QStringLiteral("history.txt"),
        const QString &output_file_name = QStringLiteral("history_report.docx"));

    // False when the history file does not exist (nothing written); true once the document is
    // saved and handed to the opener, whatever opening gives. Throws on any other failure,
    // before anything is saved or opened.
    bool create();

    // input_folder and the first listed name "<seq>_…" ending in ".png" in any case, or nothing.
    std::optional<QString> _find_image_by_number(const QString &seq);

    // Prints its lines and hands the document to the opener; reports every failure itself.
    void _open_in_word();

    const QString input_folder;
    const QString input_file;
    const QString output_file;

private:
    FileOpener &opener;
    // The folder as listed at the start of the running export; lookups outside one list anew.
    std::optional<RecordImageListing> listing;
};

// What the main window's menu entry runs: the report with its defaults, every failure printed
// as one line.
void run_docx_creator(FileOpener &opener);
