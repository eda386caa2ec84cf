#include "prompts.h"

#include <QDialog>
#include <QMessageBox>

bool Prompts::question(const QString &title, const QString &text)
{
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void Prompts::information(const QString &title, const QString &text)
{
    QMessageBox::information(parent, title, text);
}

void Prompts::critical(const QString &title, const QString &text)
{
    QMessageBox::critical(parent, title, text);
}

bool Prompts::run(QDialog &dialog)
{
    return dialog.exec() == QDialog::Accepted;
}
