#include "Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>

namespace {
QtDialogs& realDialogs()
{
    static QtDialogs real;
    return real;
}
Dialogs* installed = nullptr;

QString filterText(const FileDialogRequest& r)
{
    // Both letter cases, so that the match does not depend on the platform's file system.
    QString patterns = r.filterPattern;
    if (r.filterPattern.toLower() != r.filterPattern)
        patterns += u' ' + r.filterPattern.toLower();
    return r.filterDescription + QLatin1String(" (") + patterns + QLatin1Char(')');
}

void setUp(QFileDialog& dialog, const FileDialogRequest& r)
{
    dialog.setNameFilter(filterText(r));
    dialog.setDefaultSuffix(r.defaultSuffix);
    dialog.setOption(QFileDialog::DontUseNativeDialog, false);
    // The patterns are written in upper case; files on Linux are often lower case.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    if (!r.folder.isEmpty())
        dialog.setDirectory(r.folder);
    if (!r.fileName.isEmpty() && !r.fileName.contains(u'*'))
        dialog.selectFile(r.fileName);
}
} // namespace

Dialogs& dialogs()
{
    return installed ? *installed : realDialogs();
}

void installDialogs(Dialogs* replacement)
{
    installed = replacement;
}

QMessageBox::StandardButton QtDialogs::ask(QWidget* parent, const QString& title, const QString& text,
                                           QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, title, text, buttons, parent);
    if (buttons.testFlag(QMessageBox::Cancel))
        box.setEscapeButton(QMessageBox::Cancel);
    const int result = box.exec();
    return static_cast<QMessageBox::StandardButton>(result);
}

std::optional<QString> QtDialogs::input(QWidget* parent, const QString& title, const QString& prompt,
                                        const QString& defaultText)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return answer;
}

std::optional<QString> QtDialogs::openFile(QWidget* parent, const FileDialogRequest& request)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    setUp(dialog, request);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<QString> QtDialogs::saveFile(QWidget* parent, const FileDialogRequest& request)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The program asks "Existing File" itself.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    setUp(dialog, request);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}
