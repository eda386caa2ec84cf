#include "record_list_model.h"

#include "records/record_store.h"

#include <algorithm>
#include <functional>

QString format_list_item_text(const Record &record)
{
    const QString separator = QStringLiteral("   ");
    return sequence_string(record.number) + separator + record.operation + separator +
           record.caption;
}

RecordListModel::RecordListModel(const RecordStore &store, QObject *parent)
    : QAbstractListModel(parent), store(store)
{
    qRegisterMetaType<RecordImage>();
    on_restored();
    connect(&store, &RecordStore::record_added, this, &RecordListModel::on_added);
    connect(&store, &RecordStore::records_restored, this, &RecordListModel::on_restored);
    connect(&store, &RecordStore::records_removed, this, &RecordListModel::on_removed);
    connect(&store, &RecordStore::restore_failed, this, &RecordListModel::on_removed);
    connect(&store, &RecordStore::captions_changed, this, [this](const QList<qint64> &changed) {
        for (const qint64 number : changed)
            this->changed(number, {Qt::DisplayRole});
    });
    connect(&store, &RecordStore::image_changed, this,
            [this](qint64 number) { changed(number, {ThumbnailRole}); });
    connect(&store, &RecordStore::image_ready, this,
            [this](qint64 number) { changed(number, {ThumbnailRole}); });
}

int RecordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(numbers.size());
}

QVariant RecordListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(numbers.size()))
        return {};
    const qint64 number = numbers[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        if (const Record *record = store.find(number))
            return format_list_item_text(*record);
        return {};
    case NumberRole:
        return number;
    case ThumbnailRole:
        return QVariant::fromValue(store.picture(number));
    default:
        return {};
    }
}

QHash<int, QByteArray> RecordListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(NumberRole, "number");
    names.insert(ThumbnailRole, "thumbnail");
    return names;
}

qint64 RecordListModel::number_at(int row) const
{
    return row >= 0 && row < int(numbers.size()) ? numbers[size_t(row)] : 0;
}

int RecordListModel::row_of(qint64 number) const
{
    const auto it = std::lower_bound(numbers.begin(), numbers.end(), number, std::greater<>());
    return it != numbers.end() && *it == number ? int(it - numbers.begin()) : -1;
}

QModelIndex RecordListModel::index_of(qint64 number) const
{
    const int row = row_of(number);
    return row < 0 ? QModelIndex() : index(row);
}

// Captures finish in any order; the rows stay in order of number, as after a restart.
void RecordListModel::on_added(qint64 number)
{
    const auto it = std::lower_bound(numbers.begin(), numbers.end(), number, std::greater<>());
    const int row = int(it - numbers.begin());
    if (it != numbers.end() && *it == number) {
        const QModelIndex changed_index = index(row);
        Q_EMIT dataChanged(changed_index, changed_index);
        return;
    }
    beginInsertRows(QModelIndex(), row, row);
    numbers.insert(it, number);
    endInsertRows();
}

void RecordListModel::on_restored()
{
    beginResetModel();
    numbers.clear();
    for (const Record &record : store.records())
        numbers.push_back(record.number);
    std::reverse(numbers.begin(), numbers.end());
    endResetModel();
}

void RecordListModel::on_removed(const QList<qint64> &removed)
{
    for (const qint64 number : removed) {
        const int row = row_of(number);
        if (row < 0)
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        numbers.erase(numbers.begin() + row);
        endRemoveRows();
    }
}

void RecordListModel::changed(qint64 number, const QList<int> &roles)
{
    if (const int row = row_of(number); row >= 0) {
        const QModelIndex changed_index = index(row);
        Q_EMIT dataChanged(changed_index, changed_index, roles);
    }
}
