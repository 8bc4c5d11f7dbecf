#include "editor/CodesList.h"

#include "codec/DescriptionFiles.h"
#include "editor/PickerGeometry.h"
#include "editor/SimpleComboBox.h"
#include "editor/WrappingCheckBox.h"
#include "ui/CaptionFit.h"
#include "ui/Dialogs.h"

#include "ui/Fonts.h"
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <numeric>
#include <optional>

namespace {
// Works on a copy, so the caller's list keeps its file order; Form_Load still needs that order to
// match lines with comments.
QStringList sorted(QStringList list)
{
    std::stable_sort(list.begin(), list.end());
    return list;
}

// The code as the token must carry it to print that code: "  7" and "+07" are listed as "007".
// A code that is not a whole number ("7.5") could not print as it reads, and is left out.
std::optional<QString> printableCode(const QString& code)
{
    QString digits = code.trimmed();
    if (digits.startsWith(u'+'))
        digits.remove(0, 1);
    if (digits.isEmpty() || digits.size() > 3)
        return std::nullopt;
    // Compared with the ASCII digits, since QChar::isDigit() would also let digits of other
    // scripts through.
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    // At a fixed width of three, sorting as text is also sorting by number, and the code can be
    // cut off a line with left(3).
    return digits.rightJustified(3, u'0');
}
} // namespace

CodesList::CodesList(const Twin& twin, const DataFile& descriptionFile, QWidget* parent)
    : PickerDialog(parent)
{
    setObjectName(twin.objectName);
    m_codeColour = twin.codeColour;
    setWindowTitle(twin.caption);
    setFixedSize(PickerGeometry::size(twin.clientTwips.width(), twin.clientTwips.height()));
    // The order counts: the handlers and the tab order need the controls to exist, and Form_Load
    // fills the boxes and reads m_codeColour.
    createControls(twin);
    connectHandlers();
    setTabOrder(twin.tabOrder);
    Form_Load(descriptionFile);
}

void CodesList::createControls(const Twin& twin)
{
    m_codeBox = new SimpleComboBox(this);
    m_codeBox->setObjectName(QStringLiteral("CodeComboBox"));
    m_codeBox->setGeometry(PickerGeometry::rect(120, 180, 795, 2520));
    m_unsortedCommentBox = new SimpleComboBox(this);
    m_unsortedCommentBox->setObjectName(QStringLiteral("UnsortedCommentComboBox"));
    m_sortedCommentBox = new SimpleComboBox(this);
    m_sortedCommentBox->setObjectName(QStringLiteral("SortedCommentComboBox"));
    for (SimpleComboBox* box : {m_unsortedCommentBox, m_sortedCommentBox})
        box->setGeometry(PickerGeometry::rect(960, 180, 5475, 2520));
    for (SimpleComboBox* box : {m_codeBox, m_unsortedCommentBox, m_sortedCommentBox})
        box->setFont(CourierFont());
    m_cancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    m_cancelButton->setGeometry(PickerGeometry::rect(120, 2760, 1095, 555));
    m_sortAlphabetically = new WrappingCheckBox(QStringLiteral("&sort comments alphabetically"), this);
    m_sortAlphabetically->setObjectName(QStringLiteral("SortAlphabetically"));
    m_sortAlphabetically->setGeometry(PickerGeometry::rect(1320, 2820, 1395, 495));
    m_okButton = new QPushButton(twin.okCaption, this);
    m_okButton->setObjectName(QStringLiteral("OkButton"));
    m_okButton->setGeometry(PickerGeometry::rect(2760, 2760, 3735, 555));
    m_okButton->setDefault(true);
    m_okButton->setEnabled(false);
    // Names a screen reader says: "Control code", "Control codes", "Comments".
    const QString kind =
        twin.codeColour == PrintTokenColour ? QStringLiteral("Print code") : QStringLiteral("Control code");
    m_codeBox->setAccessibleNames(kind, kind + u's');
    m_unsortedCommentBox->setAccessibleNames(QStringLiteral("Comment"), QStringLiteral("Comments"));
    m_sortedCommentBox->setAccessibleNames(QStringLiteral("Comment"),
                                           QStringLiteral("Comments, sorted alphabetically"));
    // Every accepted line, ordered by code and comment; never shown, its selection is the answer.
    m_codeList = new QListWidget(this);
    m_codeList->setObjectName(QStringLiteral("CodeList"));
    m_codeList->hide();
    CaptionFit::fitCaptions(this);
}

void CodesList::connectHandlers()
{
    connect(m_codeBox, &SimpleComboBox::textChanged, this, &CodesList::CodeComboBox_Change);
    connect(m_codeBox, &SimpleComboBox::entryChosen, this, &CodesList::SelectByCode);
    for (SimpleComboBox* box : {m_unsortedCommentBox, m_sortedCommentBox}) {
        connect(box, &SimpleComboBox::textChanged, this, [this, box] { SelectByComment(box); });
        connect(box, &SimpleComboBox::entryChosen, this, [this, box](int row) {
            // The row picks the line itself, because two lines may have the same comment and a
            // search by text would stop at the first.
            const QStringList& lines = box == m_sortedCommentBox ? m_sortedLines : m_unsortedLines;
            if (row >= 0 && row < lines.size())
                chooseLine(lines.at(row));
        });
    }
    for (SimpleComboBox* box : {m_codeBox, m_unsortedCommentBox, m_sortedCommentBox})
        connect(box, &SimpleComboBox::entryDoubleClicked, this, &CodesList::OkButton_Click);
    connect(m_sortAlphabetically, &QCheckBox::toggled, this, &CodesList::SortAlphabetically_Click);
    connect(m_okButton, &QPushButton::clicked, this, &CodesList::OkButton_Click);
    connect(m_cancelButton, &QPushButton::clicked, this, &CodesList::CancelButton_Click);
}

QWidget* CodesList::widgetOf(Box box) const
{
    switch (box) {
    case CodeBox:
        return m_codeBox->lineEdit();
    case SortedCommentBox:
        return m_sortedCommentBox->lineEdit();
    case UnsortedCommentBox:
        return m_unsortedCommentBox->lineEdit();
    case SortCheckBox:
        return m_sortAlphabetically;
    case Ok:
        return m_okButton;
    case Cancel:
        return m_cancelButton;
    }
    return nullptr;
}

void CodesList::setTabOrder(const QList<Box>& order)
{
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(widgetOf(order.at(i - 1)), widgetOf(order.at(i)));
    // Round from the last to the first again, or Tab would never come back to a first control
    // that is not the code box.
    if (order.size() > 1)
        QWidget::setTabOrder(widgetOf(order.last()), widgetOf(order.first()));
}

void CodesList::Form_Load(const DataFile& descriptionFile)
{
    m_codeBox->setTextColour(m_codeColour);
    m_unsortedCommentBox->setTextColour(SeparatorColour);
    m_sortedCommentBox->setTextColour(SeparatorColour);
    m_unsortedCommentBox->show();
    m_sortedCommentBox->hide();

    const DescriptionListing listing = ListDescriptionFile(descriptionFile);
    if (!listing.opened)
        dialogs().ask(parentWidget(), QString(), listing.error, QMessageBox::Critical, QMessageBox::Ok);
    // Shown over every control that has no tip of its own.
    setToolTip(listing.opened ? QDir::toNativeSeparators(descriptionFile.path) : listing.error);
    QStringList lines, codes, comments;
    for (const DescriptionLine& line : listing.lines) {
        const std::optional<QString> code = printableCode(line.code);
        if (!code)
            continue;
        lines.append(*code + line.line.mid(3));
        codes.append(*code);
        comments.append(line.comment);
    }
    m_codeList->addItems(sorted(lines));
    m_codeBox->setEntries(sorted(codes));
    m_unsortedCommentBox->setEntries(comments);
    m_sortedCommentBox->setEntries(sorted(comments));
    // Which line each comment entry stands for, so that a click hands back that very line.
    m_unsortedLines = lines;
    QList<qsizetype> order(lines.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return comments.at(a) < comments.at(b); });
    m_sortedLines.clear();
    for (qsizetype i : order)
        m_sortedLines.append(lines.at(i));
}

void CodesList::showEvent(QShowEvent* event)
{
    // Form_Activate: each opening starts with nothing chosen and the code box ready for typing.
    PickerDialog::showEvent(event);
    Choice.clear();
    m_codeBox->setFocus(Qt::OtherFocusReason);
}

void CodesList::reject()
{
    // Escape and closing the window arrive here too, so Choice is cleared on those ways out as
    // well.
    CancelButton_Click();
}

void CodesList::CodeComboBox_Change()
{
    const QString text = m_codeBox->text();
    if (text.size() > 3)
        m_codeBox->setText(text.left(3));
    SelectByCode();
}

void CodesList::SelectByCode()
{
    const QString code = m_codeBox->text();
    for (int i = 0; i < m_codeList->count(); ++i) {
        const QString entry = m_codeList->item(i)->text();
        if (entry.left(3) == code) {
            m_unsortedCommentBox->setText(entry.mid(4));
            m_sortedCommentBox->setText(entry.mid(4));
            m_codeList->setCurrentRow(i);
            m_okButton->setEnabled(true);
            return;
        }
    }
    m_okButton->setEnabled(false);
}

void CodesList::SelectByComment(const SimpleComboBox* box)
{
    if (m_choosingLine)
        return;
    const QString comment = box->text();
    for (int i = 0; i < m_codeList->count(); ++i) {
        const QString entry = m_codeList->item(i)->text();
        if (entry.mid(4) == comment) {
            chooseLine(entry);
            return;
        }
    }
    m_okButton->setEnabled(false);
}

// Makes the line the one OK hands back, and shows its code and its own comment: a code listed
// twice must not put the other line's comment in front of the user.
void CodesList::chooseLine(const QString& line)
{
    int row = -1;
    for (int i = 0; i < m_codeList->count() && row < 0; ++i)
        if (m_codeList->item(i)->text() == line)
            row = i;
    if (row < 0)
        return;
    m_choosingLine = true;
    m_codeBox->setText(line.left(3)); // its change selects the code's first line
    m_unsortedCommentBox->setText(line.mid(4));
    m_sortedCommentBox->setText(line.mid(4));
    m_choosingLine = false;
    m_codeList->setCurrentRow(row);
    m_okButton->setEnabled(true);
}

void CodesList::SortAlphabetically_Click()
{
    // A chosen line survives the switch, since chooseLine gives its comment to both boxes.
    const bool sortedShown = m_sortAlphabetically->isChecked();
    m_sortedCommentBox->setVisible(sortedShown);
    m_unsortedCommentBox->setVisible(!sortedShown);
}

void CodesList::OkButton_Click()
{
    const QListWidgetItem* selected = m_codeList->currentItem();
    Choice = selected && selected->isSelected() ? selected->text() : QString();
    done(QDialog::Accepted);
}

void CodesList::CancelButton_Click()
{
    Choice.clear();
    done(QDialog::Rejected);
}

// The braces fill Twin by position, so they must follow the order of its fields. The tab order
// names both comment boxes; Tab passes over the hidden one.
ControlCodesList::ControlCodesList(const DataFile& descriptionFile, QWidget* parent)
    : CodesList({QStringLiteral("ControlCodesList"),
                 QStringLiteral("K4750 Control Codes"),
                 ControlTokenColour,
                 QStringLiteral("&Insert Control Code in Ticket"),
                 QSize(6630, 3420),
                 {CodeBox, SortedCommentBox, Ok, Cancel, SortCheckBox, UnsortedCommentBox}},
                descriptionFile, parent)
{
}

// PrintTokenColour does more than colour the code box: createControls compares with it to choose
// the names a screen reader says.
PrintCodesList::PrintCodesList(const DataFile& descriptionFile, QWidget* parent)
    : CodesList({QStringLiteral("PrintCodesList"),
                 QStringLiteral("K4750 Print Codes"),
                 PrintTokenColour,
                 QStringLiteral("Insert Print Code in Ticket"),
                 QSize(6600, 3390),
                 {SortCheckBox, CodeBox, Cancel, Ok, UnsortedCommentBox, SortedCommentBox}},
                descriptionFile, parent)
{
}
