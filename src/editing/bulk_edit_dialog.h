#pragma once

#include "records/record.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <optional>
#include <vector>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

// One dialog with every record's caption, highest number first; number and operation shown
// read-only. Accepted only by a save that changed something; its records then carry the new
// captions.
class BulkEditDialog : public QDialog
{
    Q_OBJECT
public:
    explicit BulkEditDialog(const QList<Record> &records,
                            const std::optional<qint64> &selected_seq = std::nullopt,
                            QWidget *parent = nullptr);

    // The rows' records with the captions as saved: trimmed, TAB, LF and CR each a blank, and
    // no fields after the caption.
    const QList<Record> &get_updated_records() const { return updated_records; }
    // The rows, as they were when the dialog opened.
    const std::vector<Record> &rows() const { return parsed_data; }
    QLineEdit *caption_field(qint64 number) const { return entry_widgets.value(number); }

public Q_SLOTS:
    void save_and_refresh();
    void scroll_to_selected_item();

private:
    void init_ui();
    void adjust_geometry();

    std::optional<qint64> selected_seq;
    QList<Record> updated_records;
    QMap<qint64, QLineEdit *> entry_widgets;
    std::vector<Record> parsed_data;
    QScrollArea *scroll_area = nullptr;
    QVBoxLayout *scroll_layout = nullptr;
    QMap<qint64, QWidget *> row_widgets;
    std::vector<QLineEdit *> fields_in_order;
};

// A caption as the dialog saves it: trimmed, then TAB, LF and CR each a blank.
QString cleaned_bulk_caption(const QString &text);
