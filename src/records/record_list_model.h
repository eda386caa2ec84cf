#pragma once

#include <QAbstractListModel>
#include <vector>

class RecordStore;
struct Record;

// The list's text of a record: sequence string, three blanks, operation, three blanks, caption.
QString format_list_item_text(const Record &record);

// The store's records as rows, highest number first: the caption list and the thumbnail strip
// both show them through this model. A row stands for a record number; the rows follow every
// change the store announces.
class RecordListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role
    {
        NumberRole = Qt::UserRole + 1, // qint64
        ThumbnailRole,                 // RecordImage: the picture thumbnails are drawn from
    };

    explicit RecordListModel(const RecordStore &store, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    qint64 number_at(int row) const;
    // The record's row, -1 when the store does not hold it.
    int row_of(qint64 number) const;
    QModelIndex index_of(qint64 number) const;

private:
    void on_added(qint64 number);
    void on_restored();
    void on_removed(const QList<qint64> &numbers);
    void changed(qint64 number, const QList<int> &roles);

    const RecordStore &store;
    // The rows' numbers, highest first.
    std::vector<qint64> numbers;
};
