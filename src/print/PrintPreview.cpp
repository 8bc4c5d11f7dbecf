// The print preview module: what the window needs of the print library, and nothing else.
#include "print/PrintPreview.h"

#include "report/ReportPages.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

extern "C" Q_DECL_EXPORT int quilletPrintPreview(const QString& html, const QString& title, QWidget* parent,
                                                 const std::function<void(QDialog*)>& opened)
{
    static_assert(std::is_same_v<decltype(&quilletPrintPreview), PrintPreview::Function>);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    printer.setPageMargins(QMarginsF(ReportMarginMillimetres, ReportMarginMillimetres,
                                     ReportMarginMillimetres, ReportMarginMillimetres),
                           QPageLayout::Millimeter);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    dialog.setWindowTitle(QStringLiteral("Print %1").arg(title));
    // Laid out afresh for every page setup the user picks in the preview.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&html](QPrinter* target) { ReportPages(html, target).print(); });
    if (opened)
        opened(&dialog);
    return dialog.exec();
}
