#pragma once

#include <QDialog>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

// One dialog with every record's caption, newest first; number and operation shown read-only.
// Accepted only by a save that changed something; its lines are then the new record lines.
class BulkEditDialog : public QDialog
{
    Q_OBJECT
public:
    struct Row
    {
        QString seq;
        QString action;
        QString caption; // as it was when the dialog opened
    };

    explicit BulkEditDialog(const QStringList &raw_lines,
                            const std::optional<QString> &selected_seq = std::nullopt,
                            QWidget *parent = nullptr);

    QStringList get_updated_lines() const { return updated_lines; }
    const std::vector<Row> &rows() const { return parsed_data; }
    QLineEdit *caption_field(const QString &seq) const { return entry_widgets.value(seq); }

public Q_SLOTS:
    void save_and_refresh();
    void scroll_to_selected_item();

private:
    void init_ui();
    void adjust_geometry();

    QStringList raw_lines;
    std::optional<QString> selected_seq;
    QStringList updated_lines;
    // Looked up by sequence string; the row order is parsed_data's.
    QMap<QString, QLineEdit *> entry_widgets;
    std::vector<Row> parsed_data;
    QScrollArea *scroll_area = nullptr;
    QVBoxLayout *scroll_layout = nullptr;
    QMap<QString, QWidget *> row_widgets;
    std::vector<QLineEdit *> fields_in_order;
};

// Lines in row order: by the number of the first field, highest first, a line without a TAB
// counting as 0; equal numbers, and all lines when any first field is not a decimal number,
// keep the order given.
QStringList bulk_edit_row_order(const QStringList &lines);

// A caption as the dialog saves it: trimmed, then TAB, LF and CR each a blank.
QString cleaned_bulk_caption(const QString &text);
