#pragma once

#include "editing/prompts.h"

#include <QDialog>
#include <QStringList>
#include <functional>

// Answers every box without showing it and keeps what was asked, as "title|text" lines.
class FakePrompts : public Prompts
{
public:
    FakePrompts() : Prompts(nullptr) {}

    bool answer_yes = true;
    // Works the dialog as a user would; without one, a dialog is cancelled.
    std::function<void(QDialog &)> use_dialog;
    QStringList shown;

    bool question(const QString &title, const QString &text) override
    {
        shown.append(title + u'|' + text);
        return answer_yes;
    }
    void information(const QString &title, const QString &text) override
    {
        shown.append(title + u'|' + text);
    }
    void critical(const QString &title, const QString &text) override
    {
        shown.append(title + u'|' + text);
    }
    bool run(QDialog &dialog) override
    {
        if (use_dialog)
            use_dialog(dialog);
        else
            dialog.reject();
        return dialog.result() == QDialog::Accepted;
    }
};
