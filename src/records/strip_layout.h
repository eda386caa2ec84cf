#pragma once

#include <QLayout>
#include <QList>
#include <QRect>

// A row of fixed-size widgets from the left, each centred in the row's height. A long history
// holds a thousand thumbnails, and a box layout visits every one of them on every pass; this one
// places again only the widgets whose place changed, so adding at the end costs next to nothing.
class StripLayout : public QLayout
{
public:
    explicit StripLayout(QWidget *parent = nullptr) : QLayout(parent) {}
    ~StripLayout() override;

    void insertWidget(int index, QWidget *widget);

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override { return int(items.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override { return sizeHint(); }
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect &rect) override;
    void invalidate() override;

private:
    struct Entry
    {
        QLayoutItem *item;
        QRect placed; // where setGeometry last put it; empty when not yet placed
    };
    QList<Entry> items;
    mutable QSize hint; // invalid until computed
};
