#include "shell/PrintCommands.h"

#include "block/BlockReport.h"
#include "block/TicketBlock.h"
#include "editor/TicketEditor.h"
#include "report/ReportPages.h"
#include "shell/FileCommands.h"

#include <QDate>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>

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

void PrintCommands::preview(const QString& html, const QString& title)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    printer.setPageMargins(QMarginsF(ReportMarginMillimetres, ReportMarginMillimetres,
                                     ReportMarginMillimetres, ReportMarginMillimetres),
                           QPageLayout::Millimeter);
    QPrintPreviewDialog dialog(&printer, m_dialogParent);
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    dialog.setWindowTitle(QStringLiteral("Print %1").arg(title));
    // Laid out afresh for every page setup the user picks in the preview.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
            [&html](QPrinter* target) { ReportPages(html, target).print(); });
    emit previewOpened(&dialog);
    dialog.exec();
}
