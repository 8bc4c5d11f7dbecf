#include "CodesList.h"

#include "DescriptionFiles.h"
#include "Dialogs.h"
#include "PickerGeometry.h"
#include "SimpleComboBox.h"
#include "WrappingCheckBox.h"

#include "Fonts.h"
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

namespace {
QStringList sorted(QStringList list)
{
    std::stable_sort(list.begin(), list.end());
    return list;
}
} // namespace

CodesList::CodesList(const Twin& twin, const DataFile& descriptionFile, QWidget* parent)
    : PickerDialog(parent)
{
    setObjectName(twin.objectName);
    m_codeColour = twin.codeColour;
    setWindowTitle(twin.caption);
    setFixedSize(PickerGeometry::size(twin.clientTwips.width(), twin.clientTwips.height()));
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
    m_cancelButton = new QPushButton(tr("&Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    m_cancelButton->setGeometry(PickerGeometry::rect(120, 2760, 1095, 555));
    m_sortAlphabetically = new WrappingCheckBox(QStringLiteral("sort comments alphabetically"), this);
    m_sortAlphabetically->setObjectName(QStringLiteral("SortAlphabetically"));
    m_sortAlphabetically->setGeometry(PickerGeometry::rect(1320, 2820, 1395, 495));
    m_okButton = new QPushButton(twin.okCaption, this);
    m_okButton->setObjectName(QStringLiteral("OkButton"));
    m_okButton->setGeometry(PickerGeometry::rect(2760, 2760, 3735, 555));
    m_okButton->setDefault(true);
    m_okButton->setEnabled(false);
    // Every accepted line, ordered by code and comment; never shown, its selection is the answer.
    m_list1 = new QListWidget(this);
    m_list1->setObjectName(QStringLiteral("List1"));
    m_list1->hide();
}

void CodesList::connectHandlers()
{
    connect(m_codeBox, &SimpleComboBox::textChanged, this, &CodesList::CodeComboBox_Change);
    connect(m_codeBox, &SimpleComboBox::entryChosen, this, &CodesList::SelectByCode);
    for (SimpleComboBox* box : {m_unsortedCommentBox, m_sortedCommentBox}) {
        connect(box, &SimpleComboBox::textChanged, this, [this, box] { SelectByComment(box); });
        connect(box, &SimpleComboBox::entryChosen, this, [this, box] { SelectByComment(box); });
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
        lines.append(line.line);
        codes.append(line.code);
        comments.append(line.comment);
    }
    m_list1->addItems(sorted(lines));
    m_codeBox->setEntries(sorted(codes));
    m_unsortedCommentBox->setEntries(comments);
    m_sortedCommentBox->setEntries(sorted(comments));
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
    for (int i = 0; i < m_list1->count(); ++i) {
        const QString entry = m_list1->item(i)->text();
        if (entry.left(3) == code) {
            m_unsortedCommentBox->setText(entry.mid(4));
            m_sortedCommentBox->setText(entry.mid(4));
            m_list1->setCurrentRow(i);
            m_okButton->setEnabled(true);
            return;
        }
    }
    m_okButton->setEnabled(false);
}

void CodesList::SelectByComment(const SimpleComboBox* box)
{
    const QString comment = box->text();
    for (int i = 0; i < m_list1->count(); ++i) {
        const QString entry = m_list1->item(i)->text();
        if (entry.mid(4) == comment) {
            m_codeBox->setText(entry.left(3));
            m_list1->setCurrentRow(i);
            m_okButton->setEnabled(true);
            return;
        }
    }
    m_okButton->setEnabled(false);
}

void CodesList::SortAlphabetically_Click()
{
    const bool sortedShown = m_sortAlphabetically->isChecked();
    m_sortedCommentBox->setVisible(sortedShown);
    m_unsortedCommentBox->setVisible(!sortedShown);
}

void CodesList::OkButton_Click()
{
    const QListWidgetItem* selected = m_list1->currentItem();
    Choice = selected && selected->isSelected() ? selected->text() : QString();
    done(QDialog::Accepted);
}

void CodesList::CancelButton_Click()
{
    Choice.clear();
    done(QDialog::Rejected);
}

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
