#pragma once

#include <QString>

class QDialog;
class QWidget;

// The message boxes and dialogs that the editing operations show, all with the main window as
// parent. Tests hand in their own to answer them.
class Prompts
{
public:
    explicit Prompts(QWidget *parent) : parent(parent) {}
    virtual ~Prompts() = default;

    // Yes or No, No the default: only Yes answers true.
    virtual bool question(const QString &title, const QString &text);
    virtual void information(const QString &title, const QString &text);
    virtual void critical(const QString &title, const QString &text);
    // Runs the dialog modally; whether it was accepted.
    virtual bool run(QDialog &dialog);

protected:
    QWidget *parent;
};
