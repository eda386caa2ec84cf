#pragma once

#include "records/record_image.h"

#include <QImage>
#include <QString>
#include <utility>
#include <vector>

// One record as the program holds it: its picture and the record line.
struct Record
{
    RecordImage image;
    QString line;
};

// The record table: sequence string to record, in insertion order. Replacing the value of a key
// keeps its place. GUI thread only.
class RecordTable
{
public:
    using Item = std::pair<QString, Record>;

    void insert_or_replace(const QString &seq, Record record);
    bool remove(const QString &seq);

    Record *find(const QString &seq);
    const Record *find(const QString &seq) const;
    bool contains(const QString &seq) const { return find(seq) != nullptr; }

    const std::vector<Item> &items() const { return table; }
    qsizetype size() const { return qsizetype(table.size()); }
    bool empty() const { return table.empty(); }

private:
    std::vector<Item> table;
};
