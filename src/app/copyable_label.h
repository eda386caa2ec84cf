#pragma once

#include <QLabel>

class QMenu;

// The status-bar label whose context menu copies its whole text to the clipboard.
class CopyableLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CopyableLabel(const QString &text, QWidget *parent = nullptr);

    // The menu that show_context_menu runs; nothing for an empty text.
    QMenu *build_context_menu();

public Q_SLOTS:
    void show_context_menu(const QPoint &pos);
    void copy_via_tk(const QString &text);
};
