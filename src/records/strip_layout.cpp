#include "strip_layout.h"

#include <QWidget>
#include <QWidgetItem>

StripLayout::~StripLayout()
{
    for (const Entry &entry : std::as_const(items))
        delete entry.item;
}

void StripLayout::insertWidget(int index, QWidget *widget)
{
    addChildWidget(widget);
    if (index < 0 || index > items.size())
        index = int(items.size());
    items.insert(index, {new QWidgetItemV2(widget), QRect()});
    invalidate();
}

void StripLayout::addItem(QLayoutItem *item)
{
    items.append({item, QRect()});
    invalidate();
}

QLayoutItem *StripLayout::itemAt(int index) const
{
    return index >= 0 && index < items.size() ? items[index].item : nullptr;
}

QLayoutItem *StripLayout::takeAt(int index)
{
    if (index < 0 || index >= items.size())
        return nullptr;
    QLayoutItem *item = items.takeAt(index).item;
    invalidate();
    return item;
}

void StripLayout::invalidate()
{
    hint = QSize();
    QLayout::invalidate();
}

QSize StripLayout::sizeHint() const
{
    if (hint.isValid())
        return hint;
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const Entry &entry : items) {
        if (entry.item->isEmpty())
            continue;
        const QSize size = entry.item->sizeHint();
        width += size.width();
        height = std::max(height, size.height());
        ++shown;
    }
    const QMargins margins = contentsMargins();
    width += std::max(0, shown - 1) * spacing() + margins.left() + margins.right();
    height += margins.top() + margins.bottom();
    hint = QSize(width, height);
    return hint;
}

void StripLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.left();
    for (Entry &entry : items) {
        if (entry.item->isEmpty())
            continue;
        const QSize size = entry.item->sizeHint();
        const QRect place(QPoint(x, area.top() + (area.height() - size.height()) / 2), size);
        if (place != entry.placed) {
            entry.item->setGeometry(place);
            entry.placed = place;
        }
        x += size.width() + spacing();
    }
}
