#pragma once
#include "ui/Dialogs.h"

#include <QList>

#include <QStringList>

// Dialogs for tests: records every question and answers from queues. A question with no
// scripted answer is recorded and answered with its "no" choice (Cancel, No, or the only
// button), and counted in `unanswered` so a test can notice it.
class ScriptedDialogs : public Dialogs {
public:
    struct Asked {
        QString kind; // "ask", "input", "open", "save"
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        FileDialogRequest file;
    };

    QList<QMessageBox::StandardButton> answers;
    QList<std::optional<QString>> inputs;
    QList<std::optional<QString>> files; // for open and save
    QList<Asked> asked;
    QList<InputChoice> choicesOffered; // by the last input with choices
    int unanswered = 0;

    ScriptedDialogs() { installDialogs(this); }
    ~ScriptedDialogs() override { installDialogs(nullptr); }

    QMessageBox::StandardButton ask(QWidget*, const QString& title, const QString& text,
                                    QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) override;
    std::optional<QString> input(QWidget*, const QString& title, const QString& prompt,
                                 const QString& defaultText) override;
    // Recorded as an "input", with its choices; answered from `inputs`.
    std::optional<QString> inputWithChoices(QWidget* parent, const QString& title, const QString& prompt,
                                            const QString& defaultText,
                                            const QList<InputChoice>& choices) override;
    std::optional<QString> openFile(QWidget*, const FileDialogRequest& request) override;
    std::optional<QString> saveFile(QWidget*, const FileDialogRequest& request) override;

    // Titles of everything asked so far, in order.
    QStringList titles() const;
};
