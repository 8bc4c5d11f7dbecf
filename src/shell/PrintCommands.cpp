/*
 * Turns the ticket block, or the ticket in the editor, into an HTML report and shows it in a print
 * preview that lives in a separate library. The two Print methods choose a title and build the
 * HTML, then hand both to preview(), which loads the library only when something is printed, so a
 * missing module stops printing and nothing else. Each report reads the block, editor and number
 * box as they are at that moment through references, so those objects must outlive this one.
 */
#include "shell/PrintCommands.h"

#include "block/BlockReport.h"
#include "block/TicketBlock.h"
#include "editor/TicketEditor.h"
#include "print/PrintPreview.h"
#include "report/ReportPages.h"
#include "shell/FileCommands.h"
#include "ui/Dialogs.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLineEdit>

PrintCommands::PrintCommands(TicketBlock& block, FileCommands& files, TicketEditor& editor,
                             QLineEdit& ticketNumber, QWidget* dialogParent, QObject* parent)
    : QObject(parent), m_block(block), m_files(files), m_editor(editor), m_ticketNumber(ticketNumber),
      m_dialogParent(dialogParent)
{
}

QString PrintCommands::blockReportHtml(const QString& fixedFamilies) const
{
    return ReportHtml(MakeBlockReport(m_files.listName().trimmed(), m_block.image(), m_block.list()->rows(),
                                      CodeDescriptionFiles::standard(), QDate::currentDate()),
                      fixedFamilies);
}

QString PrintCommands::ticketReportHtml(const QString& fixedFamilies) const
{
    // An empty number box gives 0, since toInt() returns 0 for text that is no number.
    return ReportHtml(MakeTicketReport(m_files.ticketName(), m_editor.Runs(), m_ticketNumber.text().toInt(),
                                       QDate::currentDate()),
                      fixedFamilies);
}

void PrintCommands::PrintTicketBlock()
{
    const QString name = m_files.listName().trimmed();
    preview(blockReportHtml(ReportFixedFamilies()), name.isEmpty() ? QStringLiteral("Ticket block") : name);
}

void PrintCommands::PrintTicket()
{
    const QString name = m_files.ticketName();
    preview(ticketReportHtml(ReportFixedFamilies()), name.isEmpty() ? QStringLiteral("Ticket") : name);
}

QString PrintCommands::previewModulePath()
{
    // The macro must be a quoted string, as it is joined to the slash at compile time.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" QUILLET_PRINT_MODULE));
}

void PrintCommands::preview(const QString& html, const QString& title)
{
    // Loaded once, at the first print, and kept for the rest of the run.
    static QLibrary module(previewModulePath());
    // A missing file is said as such: the loader's own message would name the other names it
    // tried for it.
    const bool there = QFileInfo(module.fileName()).isFile();
    // resolve() loads the library if needed and gives null on failure. The cast is unchecked, so
    // the module's function must match PrintPreview::Function exactly.
    const auto show =
        there ? reinterpret_cast<PrintPreview::Function>(module.resolve(PrintPreview::Symbol)) : nullptr;
    if (!show) {
        dialogs().ask(m_dialogParent, QStringLiteral("Error"),
                      QStringLiteral("Printing is not available: the print preview %1 %2.")
                          .arg(QDir::toNativeSeparators(module.fileName()),
                               there ? QStringLiteral("cannot be loaded (%1)").arg(module.errorString())
                                     : QStringLiteral("is missing; reinstall Quillet")),
                      QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    show(html, title, m_dialogParent, [this](QDialog* preview) { emit previewOpened(preview); });
}
