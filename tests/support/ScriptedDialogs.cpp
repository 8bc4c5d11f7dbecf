/*
 * Stands in for message boxes, input prompts and file choosers without showing a window or
 * waiting. Each question is logged in `asked` before an answer is taken from the front of its
 * queue, so tests queue answers beforehand. Open and save draw on the same queue, in the order
 * they are asked.
 */
#include "ScriptedDialogs.h"

QMessageBox::StandardButton ScriptedDialogs::ask(QWidget*, const QString& title, const QString& text,
                                                 QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)
{
    asked.append({QStringLiteral("ask"), title, text, icon, buttons, {}});
    // A queued answer is returned as it is, even if `buttons` does not offer it.
    if (!answers.isEmpty())
        return answers.takeFirst();
    ++unanswered;
    // The order decides: Yes|No|Cancel gives Cancel, Yes|No gives No.
    for (auto b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
        if (buttons.testFlag(b))
            return b;
    return QMessageBox::NoButton;
}

std::optional<QString> ScriptedDialogs::input(QWidget*, const QString& title, const QString& prompt,
                                              const QString& defaultText)
{
    Asked a{QStringLiteral("input"), title, prompt, QMessageBox::NoIcon, {}, {}};
    // The offered default is kept in the file request's name, where a test can read it.
    a.file.fileName = defaultText;
    asked.append(a);
    // A queued nullopt plays a cancelled prompt and is not counted as unanswered.
    if (!inputs.isEmpty())
        return inputs.takeFirst();
    ++unanswered;
    return std::nullopt;
}

std::optional<QString> ScriptedDialogs::inputWithChoices(QWidget* parent, const QString& title,
                                                         const QString& prompt, const QString& defaultText,
                                                         const QList<InputChoice>& choices)
{
    choicesOffered = choices;
    return input(parent, title, prompt, defaultText);
}

std::optional<QString> ScriptedDialogs::openFile(QWidget*, const FileDialogRequest& request)
{
    asked.append({QStringLiteral("open"), {}, {}, QMessageBox::NoIcon, {}, request});
    if (!files.isEmpty())
        return files.takeFirst();
    ++unanswered;
    return std::nullopt;
}

std::optional<QString> ScriptedDialogs::saveFile(QWidget*, const FileDialogRequest& request)
{
    asked.append({QStringLiteral("save"), {}, {}, QMessageBox::NoIcon, {}, request});
    if (!files.isEmpty())
        return files.takeFirst();
    ++unanswered;
    return std::nullopt;
}

QStringList ScriptedDialogs::titles() const
{
    QStringList t;
    // File dialogs add an empty title, so indexes match those of `asked`.
    for (const Asked& a : asked)
        t << a.title;
    return t;
}
