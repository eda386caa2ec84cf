#include "bulk_edit_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

const QString INFO_STYLE =
    QStringLiteral("font-weight: bold; color: #2980b9; font-family: 'MS Gothic'; font-size: 11px;");
const QString SEQ_STYLE =
    QStringLiteral("font-family: 'Consolas', 'Courier New'; font-size: 12px; color: #7f8c8d;");
const QString ACTION_STYLE = QStringLiteral(
    "font-family: 'Consolas', 'Courier New'; font-size: 12px; font-weight: bold; color: #34495e;");
const QString CAPTION_STYLE =
    QStringLiteral("font-family: 'MS Gothic'; font-size: 12px; padding: 3px;");
const QString SAVE_STYLE = QStringLiteral(
    "background-color: #27ae60; color: white; font-weight: bold; padding: 6px 15px;");

// Floor division, also for a negative difference.
int half_floor(int value)
{
    return int(std::floor(value / 2.0));
}

} // namespace

QString cleaned_bulk_caption(const QString &text)
{
    QString out = text.trimmed();
    for (QChar &c : out) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    }
    return out;
}

BulkEditDialog::BulkEditDialog(const QList<Record> &records,
                               const std::optional<qint64> &selected_seq, QWidget *parent)
    : QDialog(parent), selected_seq(selected_seq), parsed_data(records.cbegin(), records.cend())
{
    // Highest number first; the store holds one record per number.
    std::sort(parsed_data.begin(), parsed_data.end(),
              [](const Record &a, const Record &b) { return a.number > b.number; });
    setWindowTitle(QStringLiteral("履歴ログの一括文言編集"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setModal(true);
    init_ui();
    adjust_geometry();
    if (selected_seq)
        QTimer::singleShot(100, this, &BulkEditDialog::scroll_to_selected_item);
}

void BulkEditDialog::init_ui()
{
    auto *main_layout = new QVBoxLayout(this);
    main_layout->setContentsMargins(15, 12, 15, 12);
    auto *info = new QLabel(
        QStringLiteral("※通番と操作種別は保護されています。右側の文言のみ編集可能です。\n"
                       "※[Enter]キーで次の行へ進みます。"));
    info->setStyleSheet(INFO_STYLE);
    main_layout->addWidget(info);

    scroll_area = new QScrollArea;
    scroll_area->setWidgetResizable(true);
    auto *content = new QWidget;
    scroll_layout = new QVBoxLayout(content);
    scroll_layout->setSpacing(6);
    scroll_layout->setAlignment(Qt::AlignTop);

    for (const Record &row : parsed_data) {
        auto *row_widget = new QWidget;
        auto *row_layout = new QHBoxLayout(row_widget);
        row_layout->setContentsMargins(0, 2, 0, 2);
        row_layout->setSpacing(5);
        auto *seq_label = new QLabel(QStringLiteral("[%1]").arg(sequence_string(row.number)));
        seq_label->setFixedWidth(45);
        seq_label->setStyleSheet(SEQ_STYLE);
        row_layout->addWidget(seq_label);
        auto *action_label = new QLabel(QStringLiteral("%1 :").arg(row.operation));
        action_label->setFixedWidth(55);
        action_label->setStyleSheet(ACTION_STYLE);
        row_layout->addWidget(action_label);
        auto *field = new QLineEdit(row.caption);
        field->setStyleSheet(CAPTION_STYLE);
        row_layout->addWidget(field);
        scroll_layout->addWidget(row_widget);

        entry_widgets.insert(row.number, field);
        row_widgets.insert(row.number, row_widget);
        fields_in_order.push_back(field);
    }
    scroll_area->setWidget(content);
    main_layout->addWidget(scroll_area);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("キャンセル"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    auto *save = new QPushButton(QStringLiteral("変更を反映して保存"));
    save->setStyleSheet(SAVE_STYLE);
    // Enter in a caption field moves on; it must not press a default button.
    cancel->setAutoDefault(false);
    save->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &BulkEditDialog::save_and_refresh);
    buttons->addWidget(save);
    main_layout->addLayout(buttons);

    for (std::size_t i = 0; i < fields_in_order.size(); ++i) {
        QLineEdit *field = fields_in_order[i];
        if (i + 1 < fields_in_order.size()) {
            QLineEdit *next = fields_in_order[i + 1];
            connect(field, &QLineEdit::returnPressed, next,
                    [next] { next->setFocus(Qt::TabFocusReason); });
        } else {
            connect(field, &QLineEdit::returnPressed, this, &BulkEditDialog::save_and_refresh);
        }
    }
}

void BulkEditDialog::adjust_geometry()
{
    setMinimumSize(550, 350);
    resize(720, 480);
    if (const QWidget *owner = parentWidget())
        move(owner->x() + half_floor(owner->width() - width()),
             owner->y() + half_floor(owner->height() - height()));
}

void BulkEditDialog::scroll_to_selected_item()
{
    if (!selected_seq || !row_widgets.contains(*selected_seq))
        return;
    scroll_area->verticalScrollBar()->setValue(row_widgets.value(*selected_seq)->y());
    entry_widgets.value(*selected_seq)->setFocus(Qt::OtherFocusReason);
}

void BulkEditDialog::save_and_refresh()
{
    updated_records.clear();
    bool changed = false;
    for (const Record &row : parsed_data) {
        Record updated = row;
        updated.caption = cleaned_bulk_caption(entry_widgets.value(row.number)->text());
        updated.extra_fields.clear();
        if (updated.caption != row.caption)
            changed = true;
        updated_records.append(updated);
    }
    if (changed)
        accept();
    else
        reject();
}
