#pragma once

#include <QImage>
#include <QPointer>
#include <QString>

#include <utility>
#include <vector>

class ThumbnailWidget;

struct RecordEntry
{
    QPointer<ThumbnailWidget> widget;
    QImage image;
    QString line;
};

// The record table: sequence string to (thumbnail, image, record line), in insertion order.
// Replacing the value of a key keeps its place. GUI thread only.
class RecordTable
{
public:
    using Item = std::pair<QString, RecordEntry>;

    void insert_or_replace(const QString &seq, RecordEntry entry);
    bool remove(const QString &seq);

    RecordEntry *find(const QString &seq);
    const RecordEntry *find(const QString &seq) const;
    bool contains(const QString &seq) const { return find(seq) != nullptr; }

    const std::vector<Item> &items() const { return table; }
    std::vector<Item> &items() { return table; }
    qsizetype size() const { return qsizetype(table.size()); }
    bool empty() const { return table.empty(); }

private:
    std::vector<Item> table;
};
