#pragma once
#include <QObject>

class FileCommands;
class QLineEdit;
class QDialog;
class QWidget;
class TicketBlock;
class TicketEditor;

// "Print Ticket Block ..." and "Print Ticket ...": the report of the block, or of the editor's
// ticket, in a print preview from which it is printed.
class PrintCommands : public QObject {
    Q_OBJECT
public:
    PrintCommands(TicketBlock& block, FileCommands& files, TicketEditor& editor, QLineEdit& ticketNumber,
                  QWidget* dialogParent, QObject* parent = nullptr);

    void PrintTicketBlock();
    void PrintTicket();
    // Where the print preview module is looked for: relative to the program's own folder.
    static QString previewModulePath();
    // The HTML of the two reports, as the preview shows them.
    QString blockReportHtml(const QString& fixedFamilies) const;
    QString ticketReportHtml(const QString& fixedFamilies) const;

signals:
    // The preview (a QPrintPreviewDialog) is about to run modally; tests look at it and close it.
    void previewOpened(QDialog* preview);

private:
    void preview(const QString& html, const QString& title);

    TicketBlock& m_block;
    FileCommands& m_files;
    TicketEditor& m_editor;
    QLineEdit& m_ticketNumber;
    QWidget* m_dialogParent;
};
