/*
 * Compares two block images once, in the constructor, and lets the user step through the result.
 * The list is filled from m_comparison with the differing tickets first and the differing keys
 * after them, and showEntry relies on that order to turn a row back into a difference. For a
 * ticket, showTicket writes into both panes through cursors: a changed ticket comes from the
 * stored diff lines, one that only one block has is rendered from that block's image. Nothing here
 * changes either block.
 */
#include "shell/CompareWindow.h"

#include "block/BlockReport.h"
#include "codec/Render.h"
#include "ui/Fonts.h"
#include "ui/LightPage.h"
#include "ui/ScreenFit.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <utility>

namespace {
// Differing lines stand on a tint of their own; the rest is the editor's paper.
const QColor OnlyInATint(255, 225, 225);
const QColor OnlyInBTint(220, 245, 220);
const QColor FillerTint(238, 238, 238);

// Each ticket line becomes a text block of its own, so its tint fills the whole width of the line
// and not just the part behind the characters.
void appendLine(QTextCursor& cursor, const RunList& runs, const QColor& background)
{
    if (!cursor.atStart())
        cursor.insertBlock();
    QTextBlockFormat block;
    if (background.isValid())
        block.setBackground(background);
    // A new block takes over the format of the one before it. Setting the format each time, even
    // an empty one for a shared line, keeps the tint of a differing line from running on.
    cursor.setBlockFormat(block);
    for (const TextRun& r : runs) {
        QTextCharFormat format;
        format.setForeground(QColor::fromRgb(r.colour));
        cursor.insertText(r.text, format);
    }
}

QTextEdit* pane(const char* name, QWidget* parent)
{
    auto* edit = new QTextEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    edit->setFont(CourierFont());
    edit->setLineWrapMode(QTextEdit::NoWrap);
    // The editor's colours are meant for white paper, also under a dark desktop theme.
    KeepLightPage(edit);
    return edit;
}

QString ticketOn(int number)
{
    return number ? QStringLiteral("ticket %1").arg(number) : QStringLiteral("no ticket");
}
} // namespace

// The window keeps its own copies of both sides and of the code descriptions, because showTicket
// renders from them whenever the selection changes, long after the constructor has returned.
CompareWindow::CompareWindow(const Side& a, const Side& b, const CodeDescriptionFiles& codes, QWidget* parent)
    : QDialog(parent), m_a(a), m_b(b), m_codes(codes), m_comparison(CompareBlocks(a.image, b.image, codes))
{
    setObjectName(QStringLiteral("CompareWindow"));
    setWindowTitle(QStringLiteral("Compare Ticket Blocks"));
    // Closing the window deletes it, so whoever holds on to it needs a guarded pointer, as
    // CompareCommands has with its QPointer.
    setAttribute(Qt::WA_DeleteOnClose);

    m_verdict = new QLabel(this);
    m_verdict->setObjectName(QStringLiteral("Verdict"));
    m_verdict->setWordWrap(true);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("DifferenceList"));
    m_labelA = new QLabel(a.label, this);
    m_labelB = new QLabel(b.label, this);
    m_sideA = pane("SideA", this);
    m_sideB = pane("SideB", this);
    m_list->setAccessibleName(QStringLiteral("Differences"));
    m_sideA->setAccessibleName(QStringLiteral("Ticket in %1").arg(a.label));
    m_sideB->setAccessibleName(QStringLiteral("Ticket in %1").arg(b.label));

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_verdict, 0, 0, 1, 3);
    grid->addWidget(m_list, 1, 0, 2, 1);
    grid->addWidget(m_labelA, 1, 1);
    grid->addWidget(m_labelB, 1, 2);
    grid->addWidget(m_sideA, 2, 1);
    grid->addWidget(m_sideB, 2, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    // Tickets must be added before keys, and each difference must give exactly one row: showEntry
    // computes its index from the row, and the verdict takes the row count as the number of
    // places.
    for (const TicketDifference& t : m_comparison.tickets) {
        const QString what = t.kind == TicketDifference::Kind::Changed ? QStringLiteral("changed")
                             : t.kind == TicketDifference::Kind::OnlyInA
                                 ? QStringLiteral("only in %1").arg(a.label)
                                 : QStringLiteral("only in %1").arg(b.label);
        // The number goes in first and the text last, so a percent sign in a file label is not
        // taken for a place still to be filled.
        m_list->addItem(QStringLiteral("Ticket %1: %2").arg(t.number).arg(what));
    }
    for (const KeyDifference& k : m_comparison.keys)
        m_list->addItem(QStringLiteral("%1 key: %2 / %3")
                            .arg(QLatin1String(KeyNames[k.key]))
                            .arg(k.inA ? QString::number(k.inA) : QStringLiteral("none"))
                            .arg(k.inB ? QString::number(k.inB) : QStringLiteral("none")));

    // Wide enough for its longest entry.
    m_list->setFixedWidth(std::max(m_list->sizeHintForColumn(0), 120) + 2 * m_list->frameWidth() + 24);

    QString verdict;
    if (m_comparison.same() && m_comparison.imagesDiffer && m_comparison.damaged())
        verdict =
            QStringLiteral("The blocks hold the same tickets and keys. Their images differ, and a damaged "
                           "block may differ anywhere.");
    else if (m_comparison.same())
        verdict =
            m_comparison.imagesDiffer
                ? QStringLiteral("The blocks hold the same tickets and keys. Their images differ only in "
                                 "the order of the tickets or in the free area after the key words.")
                : QStringLiteral("The blocks hold the same tickets and keys.");
    else
        verdict = QStringLiteral("%1 and %2 differ in %3.")
                      .arg(a.label, b.label,
                           m_list->count() == 1 ? QStringLiteral("1 place")
                                                : QStringLiteral("%1 places").arg(m_list->count()));
    // As the window warns of a damaged block it opens.
    for (const auto& [label, damage] :
         {std::pair{a.label, m_comparison.damageA}, {b.label, m_comparison.damageB}})
        if (!damage.isEmpty())
            verdict += QStringLiteral("\n%1 is damaged: %2.").arg(label, damage);
    m_verdict->setText(verdict);

    // Connected before the first row is selected, so that selecting it already fills the panes.
    // With no differences nothing is selected and both panes stay empty.
    connect(m_list, &QListWidget::currentRowChanged, this, &CompareWindow::showEntry);
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    ResizeToFitScreen(this, QSize(900, 520));
}

void CompareWindow::showEntry(int row)
{
    m_sideA->clear();
    m_sideB->clear();
    // The list reports row -1 when no entry is current; the panes are then just left cleared.
    if (row < 0)
        return;
    if (row < m_comparison.tickets.size()) {
        showTicket(m_comparison.tickets[row]);
        return;
    }
    // Key rows follow the ticket rows: with 3 differing tickets and 2 differing keys, row 3 is
    // keys[0] and row 4 is keys[1].
    const KeyDifference& k = m_comparison.keys[row - m_comparison.tickets.size()];
    m_sideA->setPlainText(QStringLiteral("%1 key: %2").arg(QLatin1String(KeyNames[k.key]), ticketOn(k.inA)));
    m_sideB->setPlainText(QStringLiteral("%1 key: %2").arg(QLatin1String(KeyNames[k.key]), ticketOn(k.inB)));
}

void CompareWindow::showTicket(const TicketDifference& t)
{
    QTextCursor a(m_sideA->document()), b(m_sideB->document());
    if (t.kind != TicketDifference::Kind::Changed) {
        const bool inA = t.kind == TicketDifference::Kind::OnlyInA;
        // Only one block has this ticket, so there is nothing to diff. Its rendering goes whole
        // into that block's pane in the pane's tint, and the other pane names the missing number.
        QTextCursor& there = inA ? a : b;
        for (const RunList& line :
             SplitLines(RenderTicketRuns(inA ? m_a.image : m_b.image, t.number, m_codes)))
            appendLine(there, line, inA ? OnlyInATint : OnlyInBTint);
        (inA ? m_sideB : m_sideA)->setPlainText(QStringLiteral("No ticket %1").arg(t.number));
        return;
    }
    // Side by side: a run of differing lines on one side faces the other side's run, the shorter
    // one filled up, so that the lines both share stay level.
    QList<RunList> onlyA, onlyB;
    const auto flush = [&] {
        // The loop runs to the longer of the two lists. With 3 lines in onlyA and 1 in onlyB, i =
        // 1 and i = 2 lie past the end of onlyB, where value(i) gives an empty run list instead of
        // failing, and the filler tint is chosen.
        for (qsizetype i = 0; i < std::max(onlyA.size(), onlyB.size()); ++i) {
            appendLine(a, onlyA.value(i), i < onlyA.size() ? OnlyInATint : FillerTint);
            appendLine(b, onlyB.value(i), i < onlyB.size() ? OnlyInBTint : FillerTint);
        }
        onlyA.clear();
        onlyB.clear();
    };
    for (const DiffLine& line : t.lines) {
        if (line.change == DiffLine::Change::OnlyInA)
            onlyA.append(line.runs);
        else if (line.change == DiffLine::Change::OnlyInB)
            onlyB.append(line.runs);
        else {
            // The differing lines gathered so far stand before this shared line, so they have to
            // be written out first.
            flush();
            appendLine(a, line.runs, QColor());
            appendLine(b, line.runs, QColor());
        }
    }
    // A ticket that ends in differing lines has no shared line after them to trigger the flush;
    // without this call they would never be shown.
    flush();
}
