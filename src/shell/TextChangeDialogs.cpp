/*
 * Two dialogs that work out a change over a block image and preview it before it is made. In both,
 * refresh() recomputes m_result from the inputs, fills the preview list and the message label, and
 * enables the accepting button only when there is something to apply. Neither dialog applies the
 * change: the caller reads it through result(). Replacing recomputes on each edit, while merging
 * reads files and so waits until an edit is finished or a file is picked.
 */
#include "shell/TextChangeDialogs.h"

#include "block/CsvTable.h"
#include "files/SafeFile.h"
#include "rtf/Rtf.h"
#include "ui/Dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// A table larger than this is no table of tickets.
constexpr qint64 TableMaxBytes = 16 * 1024 * 1024;

QTreeWidget* previewList(QWidget* parent)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QStringLiteral("ChangePreview"));
    list->setHeaderLabels({QStringLiteral("Ticket"), QStringLiteral("Old line"), QStringLiteral("New line")});
    list->setRootIsDecorated(false);
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list->setMinimumSize(480, 200);
    return list;
}

QLabel* problemLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("ChangeProblem"));
    label->setWordWrap(true);
    return label;
}

// Returns the file's bytes and writes *error only on a problem, so the caller must pass an empty
// string and test it afterwards. The bytes of an oversized file are still returned, cut off, and
// must not be used when *error is set.
QByteArray readTable(const QString& path, QString* error)
{
    QFile file;
    QString reason;
    QByteArray bytes;
    if (OpenRegularFile(file, path, &reason)) {
        // One byte beyond the limit is asked for, so an oversized file shows itself without being
        // read whole: the limit is 16777216 bytes, and getting 16777217 means the table is too
        // large.
        bytes = file.read(TableMaxBytes + 1);
        if (file.error() != QFileDevice::NoError)
            reason = file.errorString();
        else if (bytes.size() > TableMaxBytes)
            reason = QStringLiteral("it is larger than %1 MiB").arg(TableMaxBytes / (1024 * 1024));
        else if (bytes.isEmpty())
            reason = QStringLiteral("it is empty");
    }
    if (!reason.isEmpty())
        *error = QStringLiteral("Cannot read %1: %2").arg(path, reason);
    return bytes;
}
} // namespace

// Replaces the list's content with one row per line pair. Old and new lines are paired by
// position, not by likeness.
void ShowTicketChanges(QTreeWidget* list, const QList<TicketTextChange>& changes)
{
    list->clear();
    for (const TicketTextChange& change : changes) {
        // The longer side sets the number of rows, and the 1 keeps a row for a ticket with no
        // lines on either side. With 2 old and 3 new lines there are 3 rows, the ticket number
        // stands on the first only, and the third has an empty old line.
        const qsizetype lines = std::max<qsizetype>({change.oldLines.size(), change.newLines.size(), 1});
        for (qsizetype i = 0; i < lines; ++i) {
            auto* item = new QTreeWidgetItem(list);
            if (i == 0)
                item->setText(0, QString::number(change.number));
            // value() gives an empty string past the end of the shorter list, where at() would
            // assert.
            item->setText(1, change.oldLines.value(i));
            item->setText(2, change.newLines.value(i));
        }
    }
}

ReplaceAllDialog::ReplaceAllDialog(const QString& image, QWidget* parent) : QDialog(parent), m_image(image)
{
    setObjectName(QStringLiteral("ReplaceAllDialog"));
    setWindowTitle(QStringLiteral("Replace in All Tickets"));
    auto* form = new QFormLayout;
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("FindText"));
    m_replacement = new QLineEdit(this);
    m_replacement->setObjectName(QStringLiteral("ReplacementText"));
    m_matchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    m_matchCase->setObjectName(QStringLiteral("MatchCase"));
    form->addRow(QStringLiteral("&Find:"), m_find);
    form->addRow(QStringLiteral("Replace &with:"), m_replacement);
    form->addRow(QString(), m_matchCase);
    m_preview = previewList(this);
    m_problem = problemLabel(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_replace = buttons->addButton(QStringLiteral("&Replace"), QDialogButtonBox::AcceptRole);
    m_replace->setObjectName(QStringLiteral("ReplaceButton"));
    m_replace->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_preview);
    layout->addWidget(m_problem);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // All three inputs lead to the same recomputation, so the result always matches what the boxes
    // hold.
    connect(m_find, &QLineEdit::textChanged, this, &ReplaceAllDialog::refresh);
    connect(m_replacement, &QLineEdit::textChanged, this, &ReplaceAllDialog::refresh);
    connect(m_matchCase, &QCheckBox::toggled, this, &ReplaceAllDialog::refresh);
    // Sets the first message and button state, since no signal has fired yet.
    refresh();
}

// Runs the whole replacement on the image for each change of input and keeps the outcome in
// m_result. The label then shows the first that applies: the error, that nothing was found, the
// counts, or nothing while the search box is empty.
void ReplaceAllDialog::refresh()
{
    TextReplaceRequest request;
    request.find = m_find->text();
    request.replacement = m_replacement->text();
    request.matchCase = m_matchCase->isChecked();
    // An empty search text never reaches the replacement; a default result stands in and the
    // preview is emptied.
    m_result = m_find->text().isEmpty() ? TextReplaceResult{} : ReplaceTextInBlock(m_image, request);
    ShowTicketChanges(m_preview, m_result.changes);
    if (!m_result.ok())
        m_problem->setText(m_result.error);
    else if (!m_find->text().isEmpty() && !m_result.changed())
        m_problem->setText(QStringLiteral("No ticket holds this text."));
    else if (m_result.changed())
        m_problem->setText(QStringLiteral("%1 replacements in %2 tickets.")
                               .arg(m_result.replacements())
                               .arg(m_result.changes.size()));
    else
        m_problem->clear();
    // This is the only gate before accept(), so it must come after m_result is renewed.
    m_replace->setEnabled(m_result.changed());
}

// Takes its own copies of the block image and the editor's ticket, so the preview works on their
// state at the time the dialog was opened.
MergeTableDialog::MergeTableDialog(const QString& image, const RunList& editorTicket, const QString& folder,
                                   QWidget* parent)
    : QDialog(parent), m_image(image), m_editorTicket(editorTicket), m_folder(folder)
{
    setObjectName(QStringLiteral("MergeTableDialog"));
    setWindowTitle(QStringLiteral("Merge Table into Block"));
    m_useEditor = new QRadioButton(QStringLiteral("The ticket in the &editor"), this);
    m_useEditor->setObjectName(QStringLiteral("TemplateFromEditor"));
    m_useFile = new QRadioButton(QStringLiteral("A ticket &file:"), this);
    m_useFile->setObjectName(QStringLiteral("TemplateFromFile"));
    // Checked before the signals are connected, so this does not run refresh() on widgets that are
    // not created yet.
    m_useEditor->setChecked(true);
    m_templateFile = new QLineEdit(this);
    m_templateFile->setObjectName(QStringLiteral("TemplateFile"));
    auto* browseTemplate = new QPushButton(QStringLiteral("&Browse ..."), this);
    browseTemplate->setObjectName(QStringLiteral("BrowseTemplate"));
    m_table = new QLineEdit(this);
    m_table->setObjectName(QStringLiteral("TableFile"));
    auto* browseTable = new QPushButton(QStringLiteral("Br&owse ..."), this);
    browseTable->setObjectName(QStringLiteral("BrowseTable"));

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_useFile);
    fileRow->addWidget(m_templateFile, 1);
    fileRow->addWidget(browseTemplate);
    auto* tableRow = new QHBoxLayout;
    tableRow->addWidget(new QLabel(QStringLiteral("&Table:"), this));
    tableRow->addWidget(m_table, 1);
    tableRow->addWidget(browseTable);
    m_preview = previewList(this);
    m_problem = problemLabel(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_merge = buttons->addButton(QStringLiteral("&Merge"), QDialogButtonBox::AcceptRole);
    m_merge->setObjectName(QStringLiteral("MergeButton"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Template:"), this));
    layout->addWidget(m_useEditor);
    layout->addLayout(fileRow);
    layout->addLayout(tableRow);
    layout->addWidget(m_preview);
    layout->addWidget(m_problem);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The two radio buttons share a parent and so exclude each other; watching one of them catches
    // a switch in either direction.
    connect(m_useEditor, &QRadioButton::toggled, this, &MergeTableDialog::refresh);
    // editingFinished comes on Return or when the box loses focus, which spares reading a
    // half-typed path on every keystroke.
    connect(m_templateFile, &QLineEdit::editingFinished, this, &MergeTableDialog::refresh);
    connect(m_table, &QLineEdit::editingFinished, this, &MergeTableDialog::refresh);
    connect(browseTemplate, &QPushButton::clicked, this, [this] {
        // Picking a template file implies using it. The switch happens before the file dialog
        // opens and stays even if that dialog is cancelled.
        m_useFile->setChecked(true);
        browse(m_templateFile, QStringLiteral("Ticket Files (*.K4T)"), QStringLiteral("*.K4T"));
    });
    connect(browseTable, &QPushButton::clicked, this,
            [this] { browse(m_table, QStringLiteral("Tables (*.csv)"), QStringLiteral("*.csv")); });
    refresh();
}

// Lets the user pick a file for the given box. Cancelling yields no path and leaves the box and
// the preview as they were.
void MergeTableDialog::browse(QLineEdit* box, const QString& description, const QString& pattern)
{
    FileDialogRequest request;
    request.folder = m_folder;
    request.filterDescription = description;
    request.filterPattern = pattern;
    if (const std::optional<QString> path = dialogs().openFile(this, request)) {
        box->setText(*path);
        // setText() does not emit editingFinished, so the preview has to be renewed here.
        refresh();
    }
}

// Rebuilds the merge from the current inputs in steps, each of which may stop with a message: the
// choices are checked first, then the template is read, then the table, then the two are merged.
void MergeTableDialog::refresh()
{
    // Everything is reset up front, so each early return below leaves Merge disabled and no rows
    // of an earlier attempt in the preview.
    m_result = TableMergeResult{};
    m_merge->setEnabled(false);
    m_preview->clear();
    if (m_useFile->isChecked() && m_templateFile->text().isEmpty()) {
        m_problem->setText(QStringLiteral("Choose the template's ticket file."));
        return;
    }
    if (m_table->text().isEmpty()) {
        m_problem->setText(QStringLiteral("Choose the table."));
        return;
    }
    // The editor's ticket is the default and is replaced only when the file choice is on; text
    // left in the template box is otherwise ignored.
    RunList templateRuns = m_editorTicket;
    if (m_useFile->isChecked()) {
        const RtfReadResult ticket = ReadRtfFile(m_templateFile->text());
        if (!ticket.ok()) {
            m_problem->setText(ticket.error);
            return;
        }
        templateRuns = ticket.runs;
    }
    QString error;
    const QByteArray bytes = readTable(m_table->text(), &error);
    if (!error.isEmpty()) {
        m_problem->setText(error);
        return;
    }
    // Both sources are read afresh on every pass, so a file changed on disk since the last refresh
    // is picked up by the next one.
    m_result = MergeTableIntoBlock(m_image, templateRuns, ReadCsvTable(bytes));
    if (!m_result.ok()) {
        m_problem->setText(m_result.error);
        return;
    }
    ShowTicketChanges(m_preview, m_result.tickets);
    // Warnings do not prevent merging. They follow the count, one to a line: 3 tickets and 2
    // warnings give three lines.
    QStringList notes = m_result.warnings;
    notes.prepend(QStringLiteral("%1 tickets from the table.").arg(m_result.tickets.size()));
    m_problem->setText(notes.join(u'\n'));
    // A merge that succeeds but yields no tickets leaves nothing to accept.
    m_merge->setEnabled(!m_result.tickets.isEmpty());
}
