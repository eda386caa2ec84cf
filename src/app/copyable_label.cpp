#include "copyable_label.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>

CopyableLabel::CopyableLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &CopyableLabel::show_context_menu);
}

QMenu *CopyableLabel::build_context_menu()
{
    const QString copied = text();
    if (copied.isEmpty())
        return nullptr;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *copy = menu->addAction(QStringLiteral("コピー"));
    connect(copy, &QAction::triggered, this, [this, copied] { copy_via_tk(copied); });
    return menu;
}

void CopyableLabel::show_context_menu(const QPoint &)
{
    if (QMenu *menu = build_context_menu())
        menu->exec(QCursor::pos());
}

// There is no Tk on Linux builds (and on X11 a destroyed Tk window would take its clipboard
// content with it), so the text goes straight to Qt's clipboard, which prints nothing.
void CopyableLabel::copy_via_tk(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}
