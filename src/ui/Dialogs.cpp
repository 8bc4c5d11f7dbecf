#include "ui/Dialogs.h"

#include "ui/AnswerBox.h"
#include "ui/ScreenFit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
QtDialogs& realDialogs()
{
    // Constructed at the first call, so it does not depend on the order in which static objects
    // are set up.
    static QtDialogs real;
    return real;
}
// Not owned: a replacement must stay alive until another one or nullptr is installed.
Dialogs* installed = nullptr;

// Gives "Description (*.K4T *.k4t)" for the pattern "*.K4T"; a pattern already in lower case
// appears once.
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
    // The folder goes first because a bare file name is selected relative to the dialog's current
    // directory.
    if (!r.folder.isEmpty())
        dialog.setDirectory(r.folder);
    // A name with an asterisk is a pattern, not a file, so it is not preselected.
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

std::unique_ptr<QMessageBox> QtDialogs::messageBox(QWidget* parent, const QString& title, const QString& text,
                                                   QMessageBox::Icon icon,
                                                   QMessageBox::StandardButtons buttons)
{
    // An empty title would show the application's name; a blank one shows nothing.
    auto box = std::make_unique<QMessageBox>(icon, title.isEmpty() ? QStringLiteral(" ") : title, text,
                                             buttons, parent);
    // Escape and the window's close button then both report Cancel, whatever other buttons there
    // are.
    if (buttons.testFlag(QMessageBox::Cancel))
        box->setEscapeButton(QMessageBox::Cancel);
    return box;
}

QMessageBox::StandardButton QtDialogs::ask(QWidget* parent, const QString& title, const QString& text,
                                           QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)
{
    const std::unique_ptr<QMessageBox> box = messageBox(parent, title, text, icon, buttons);
    const int result = box->exec();
    return static_cast<QMessageBox::StandardButton>(result);
}

std::optional<QString> QtDialogs::input(QWidget* parent, const QString& title, const QString& prompt,
                                        const QString& defaultText)
{
    // getText returns an empty string on cancelling too; only this flag tells that from an empty
    // answer confirmed with OK.
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return answer;
}

std::unique_ptr<QDialog> QtDialogs::choiceBox(QWidget* parent, const QString& title, const QString& prompt,
                                              const QString& defaultText, const QList<InputChoice>& choices)
{
    auto box = std::make_unique<QDialog>(parent);
    box->setWindowTitle(title);
    auto* layout = new QVBoxLayout(box.get());
    auto* label = new QLabel(prompt, box.get());
    layout->addWidget(label);
    auto* answer = new AnswerBox(box.get());
    answer->setObjectName(QStringLiteral("Answer"));
    answer->setEditable(true);
    answer->setInsertPolicy(QComboBox::NoInsert);
    // Completing from the entries would put a description into the answer, and take the
    // Return meant for OK.
    answer->setCompleter(nullptr);
    answer->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    answer->setMinimumContentsLength(32);
    for (const InputChoice& choice : choices)
        answer->addItem(choice.text, choice.answer);
    answer->view()->setTextElideMode(Qt::ElideNone);
    answer->view()->setMinimumWidth(answer->view()->sizeHintForColumn(0) + 24);
    answer->setCurrentIndex(-1);
    answer->setEditText(defaultText);
    label->setBuddy(answer);
    // A screen reader names the answer by its question: the prompt's first line, and all of it
    // as the description. The editable box's own line is what takes the focus, so it is named too.
    const QString question = prompt.simplified();
    const QStringList lines = prompt.split(u'\n', Qt::SkipEmptyParts);
    const QString name = lines.isEmpty() ? title : lines.first().trimmed();
    for (QWidget* part : {static_cast<QWidget*>(answer), static_cast<QWidget*>(answer->lineEdit())}) {
        part->setAccessibleName(name);
        part->setAccessibleDescription(question);
    }
    // Choosing an entry fills in its answer, not the description the list shows; an entry
    // without one leaves what was typed.
    answer->setProperty("typed", defaultText);
    QObject::connect(answer->lineEdit(), &QLineEdit::textEdited, answer,
                     [answer](const QString& text) { answer->setProperty("typed", text); });
    QObject::connect(answer, &QComboBox::activated, answer, [answer](int index) {
        const QString chosen = answer->itemData(index).toString();
        answer->setEditText(chosen.isEmpty() ? answer->property("typed").toString() : chosen);
    });
    layout->addWidget(answer);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, box.get());
    QObject::connect(buttons, &QDialogButtonBox::accepted, box.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, box.get(), &QDialog::reject);
    layout->addWidget(buttons);
    answer->setFocus();
    answer->lineEdit()->selectAll();
    return box;
}

QString QtDialogs::choiceBoxAnswer(const QDialog& box)
{
    // Found by the object name that choiceBox sets; the two must stay the same, or the answer
    // comes back empty.
    const auto* answer = box.findChild<QComboBox*>(QStringLiteral("Answer"));
    return answer ? answer->currentText() : QString();
}

std::optional<QString> QtDialogs::inputWithChoices(QWidget* parent, const QString& title,
                                                   const QString& prompt, const QString& defaultText,
                                                   const QList<InputChoice>& choices)
{
    const std::unique_ptr<QDialog> box = choiceBox(parent, title, prompt, defaultText, choices);
    // Escape, Cancel and closing the window all end here without an answer.
    if (box->exec() != QDialog::Accepted)
        return std::nullopt;
    return choiceBoxAnswer(*box);
}

std::unique_ptr<QFileDialog> QtDialogs::fileDialog(QWidget* parent, const FileDialogRequest& request,
                                                   QFileDialog::AcceptMode mode)
{
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // The program asks "Existing File" itself.
    if (mode == QFileDialog::AcceptSave)
        dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    setUp(*dialog, request);
    // At a large scale factor its natural size is taller than a laptop's screen, and its
    // buttons are at the bottom.
    ResizeToFitScreen(dialog.get(), dialog->sizeHint());
    return dialog;
}

std::optional<QString> QtDialogs::openFile(QWidget* parent, const FileDialogRequest& request)
{
    const std::unique_ptr<QFileDialog> dialog = fileDialog(parent, request, QFileDialog::AcceptOpen);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    return dialog->selectedFiles().first();
}

std::optional<QString> QtDialogs::saveFile(QWidget* parent, const FileDialogRequest& request)
{
    const std::unique_ptr<QFileDialog> dialog = fileDialog(parent, request, QFileDialog::AcceptSave);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    return dialog->selectedFiles().first();
}
