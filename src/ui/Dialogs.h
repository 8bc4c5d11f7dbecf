#pragma once
#include <QFileDialog>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <memory>
#include <optional>

class QDialog;

class QWidget;

// What a file dialog is opened with. The filter is one description and one pattern; the
// pattern is matched without regard to case.
struct FileDialogRequest {
    QString folder;
    QString fileName;
    QString defaultSuffix;
    QString filterDescription;
    QString filterPattern; // for example "*.K4T"
};

// An entry offered by an input box: what the list shows, and the answer choosing it fills in
// (empty: choosing it changes nothing).
struct InputChoice {
    QString text;
    QString answer;
};

// Every message box, input box and file dialog of the program goes through this seam, so that
// tests can script the answers and check the exact texts.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A modal message box; returns the button pressed (closing the box counts as Cancel
    // when there is one, else as the only button).
    virtual QMessageBox::StandardButton ask(QWidget* parent, const QString& title, const QString& text,
                                            QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) = 0;
    // A modal input box; nothing when cancelled.
    virtual std::optional<QString> input(QWidget* parent, const QString& title, const QString& prompt,
                                         const QString& defaultText) = 0;
    // An input box whose answer can also be picked from a list; typing works as in input().
    virtual std::optional<QString> inputWithChoices(QWidget* parent, const QString& title,
                                                    const QString& prompt, const QString& defaultText,
                                                    const QList<InputChoice>& choices) = 0;
    // Full path of the chosen file, or nothing when cancelled.
    virtual std::optional<QString> openFile(QWidget* parent, const FileDialogRequest& request) = 0;
    virtual std::optional<QString> saveFile(QWidget* parent, const FileDialogRequest& request) = 0;
};

// The dialogs in use: the real Qt dialogs unless a test installed others.
Dialogs& dialogs();
// Installs other dialogs (nullptr restores the real ones). The caller keeps ownership.
void installDialogs(Dialogs* replacement);

// The real dialogs.
class QtDialogs : public Dialogs {
public:
    QMessageBox::StandardButton ask(QWidget* parent, const QString& title, const QString& text,
                                    QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) override;
    std::optional<QString> input(QWidget* parent, const QString& title, const QString& prompt,
                                 const QString& defaultText) override;
    std::optional<QString> inputWithChoices(QWidget* parent, const QString& title, const QString& prompt,
                                            const QString& defaultText,
                                            const QList<InputChoice>& choices) override;
    std::optional<QString> openFile(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<QString> saveFile(QWidget* parent, const FileDialogRequest& request) override;

    // The box ask shows.
    static std::unique_ptr<QMessageBox> messageBox(QWidget* parent, const QString& title, const QString& text,
                                                   QMessageBox::Icon icon,
                                                   QMessageBox::StandardButtons buttons);
    // The box inputWithChoices shows: an editable combo box named "Answer" over OK and Cancel.
    static std::unique_ptr<QDialog> choiceBox(QWidget* parent, const QString& title, const QString& prompt,
                                              const QString& defaultText, const QList<InputChoice>& choices);
    static QString choiceBoxAnswer(const QDialog& box);
    // The dialog openFile (AcceptOpen) or saveFile (AcceptSave) shows, sized to fit its screen.
    static std::unique_ptr<QFileDialog> fileDialog(QWidget* parent, const FileDialogRequest& request,
                                                   QFileDialog::AcceptMode mode);
};
