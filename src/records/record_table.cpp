#include "record_table.h"

#include <algorithm>

void RecordTable::insert_or_replace(const QString &seq, Record record)
{
    if (Record *existing = find(seq)) {
        *existing = std::move(record);
        return;
    }
    table.emplace_back(seq, std::move(record));
}

bool RecordTable::remove(const QString &seq)
{
    const auto it = std::find_if(table.begin(), table.end(),
                                 [&](const Item &item) { return item.first == seq; });
    if (it == table.end())
        return false;
    table.erase(it);
    return true;
}

Record *RecordTable::find(const QString &seq)
{
    for (Item &item : table) {
        if (item.first == seq)
            return &item.second;
    }
    return nullptr;
}

const Record *RecordTable::find(const QString &seq) const
{
    return const_cast<RecordTable *>(this)->find(seq);
}
