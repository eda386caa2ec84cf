#pragma once

#include "records/record.h"

#include <QList>
#include <algorithm>

// The records ascending by number; records of one number (a history line written twice) keep
// their given order. The history file holds them in the order the captures finished.
inline QList<Record> in_number_order(QList<Record> records)
{
    std::stable_sort(records.begin(), records.end(),
                     [](const Record &a, const Record &b) { return a.number < b.number; });
    return records;
}
