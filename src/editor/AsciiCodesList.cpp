/*
 * Lets the user pick a decimal character code by typing it or by taking it from a table row. The
 * text field is the single source of the answer: a list selection is only copied into it, its
 * change handler decides whether the insert button is enabled, and Command1_Click reads Choice
 * from it. The caller sees the outcome in Choice and in the dialog's result code, and cancelling
 * leaves Choice empty. Showing the dialog again starts with an empty field.
 */
#include "editor/AsciiCodesList.h"

#include "codec/Colours.h"
#include "codec/LeadingNumber.h"
#include "editor/PickerGeometry.h"
#include "ui/CaptionFit.h"

#include "ui/Fonts.h"
#include "ui/LightPage.h"
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {
// Indexed by character code, so the order matters. Names repeat ("SO" stands at 1 and 14), so a
// name does not identify a row.
const char* const RowNames[32] = {"NU", "SO", "ST", "ET", "EO", "EN", "AC", "BE", "BS", "HT", "LF",
                                  "VT", "FF", "CR", "SO", "SI", "DL", "DC", "DC", "DC", "DC", "NA",
                                  "SY", "ET", "CA", "EM", "EO", "ES", "FS", "GS", "RS", "US"};

void setTextColour(QWidget* widget, Rgb colour)
{
    // The editor colours were chosen for a light page: it stays light in a dark theme.
    KeepLightPage(widget, QColor::fromRgb(QRgb(0xFF000000u | colour)));
}
} // namespace

QStringList AsciiCodesList::tableRows()
{
    QStringList rows;
    for (int code = 0; code < 32; ++code) {
        // Code 10 gives " 10   0A  00001010  ^J  LF". The decimal must stay right-aligned in the
        // first three characters, because List1_Click reads it back from there. The Ctrl letter is
        // the code plus 64, so 10 gives 74, "J".
        rows.append(QStringLiteral("%1   %2  %3  ^%4  %5")
                        .arg(code, 3)
                        .arg(code, 2, 16, QLatin1Char('0'))
                        .arg(code, 8, 2, QLatin1Char('0'))
                        .arg(QChar(char16_t(code + 64)))
                        .arg(QLatin1String(RowNames[code]))
                        .toUpper());
    }
    return rows;
}

AsciiCodesList::AsciiCodesList(QWidget* parent) : PickerDialog(parent)
{
    setObjectName(QStringLiteral("AsciiCodesList"));
    setWindowTitle(QStringLiteral("ASCII Codes"));
    setFixedSize(PickerGeometry::size(3885, 4500));
    createControls();
    Form_Load();
}

void AsciiCodesList::createControls()
{
    m_label1 = new QLabel(QStringLiteral("   ASCII     Hex           Binary           Ctrl    Name"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setGeometry(PickerGeometry::rect(120, 120, 3615, 255));
    m_list1 = new QListWidget(this);
    m_list1->setObjectName(QStringLiteral("List1"));
    m_list1->setGeometry(PickerGeometry::rect(120, 420, 3615, 3375));
    m_list1->setFont(CourierFont());
    m_list1->addItems(tableRows());
    m_command2 = new QPushButton(QStringLiteral("&Cancel"), this);
    m_command2->setObjectName(QStringLiteral("Command2"));
    m_command2->setGeometry(PickerGeometry::rect(120, 3900, 735, 495));
    m_text1 = new QLineEdit(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setGeometry(PickerGeometry::rect(960, 4020, 435, 315));
    m_text1->setMaxLength(3);
    // Pasted text obeys the same rule as typed keys: digits only.
    m_text1->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), m_text1));
    m_text1->installEventFilter(this);
    m_command1 = new QPushButton(QStringLiteral("&Insert ASCII Code in Ticket"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setGeometry(PickerGeometry::rect(1560, 3900, 2175, 495));
    m_command1->setDefault(true);
    // The field starts empty; Text1_Change enables the button once it holds text.
    m_command1->setEnabled(false);
    m_list1->setAccessibleName(QStringLiteral("ASCII codes"));
    m_text1->setAccessibleName(QStringLiteral("ASCII code"));
    m_text1->setAccessibleDescription(QStringLiteral("The decimal code to insert, 0 to 999."));
    QWidget::setTabOrder(m_list1, m_command1);
    QWidget::setTabOrder(m_command1, m_command2);
    QWidget::setTabOrder(m_command2, m_text1);
    // The header's spacing was made for a narrower face; it shrinks until "Name" fits.
    CaptionFit::fitCaptions(this);

    connect(m_text1, &QLineEdit::textChanged, this, &AsciiCodesList::Text1_Change);
    // itemClicked also covers a click on the row that is already current, for which
    // currentRowChanged stays silent; currentRowChanged covers the keyboard.
    connect(m_list1, &QListWidget::itemClicked, this, &AsciiCodesList::List1_Click);
    connect(m_list1, &QListWidget::currentRowChanged, this, &AsciiCodesList::List1_Click);
    connect(m_list1, &QListWidget::itemDoubleClicked, this, [this] {
        List1_Click();
        Command1_Click();
    });
    connect(m_command1, &QPushButton::clicked, this, &AsciiCodesList::Command1_Click);
    connect(m_command2, &QPushButton::clicked, this, &AsciiCodesList::Command2_Click);
}

void AsciiCodesList::Form_Load()
{
    setTextColour(m_text1, AsciiTokenColour);
    setTextColour(m_list1, SeparatorColour);
}

void AsciiCodesList::showEvent(QShowEvent* event)
{
    // Form_Activate
    PickerDialog::showEvent(event);
    // Emptying a filled field runs Text1_Change, which disables the insert button again. The list
    // keeps its current row.
    m_text1->clear();
    Choice.clear();
    m_text1->setFocus(Qt::OtherFocusReason);
}

// Text1_KeyPress: a typed character other than a digit or Backspace is discarded.
bool AsciiCodesList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_text1 && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Keys without text, such as the arrows, and control characters go on to the field.
        // isDigit() also accepts digits of other scripts; the field's validator then refuses them.
        if (!text.isEmpty() && text.at(0).isPrint() && !text.at(0).isDigit())
            return true;
    }
    return PickerDialog::eventFilter(watched, event);
}

void AsciiCodesList::reject()
{
    // QDialog sends Escape and closing the window here, so these clear Choice as the Cancel button
    // does.
    Command2_Click();
}

void AsciiCodesList::Text1_Change()
{
    const QString text = m_text1->text();
    const double value = LeadingNumber(text);
    if (value > 999) {
        m_text1->setText(text.left(text.size() - 1));
        m_text1->end(false);
        return;
    }
    m_command1->setEnabled(!text.trimmed().isEmpty());
}

void AsciiCodesList::List1_Click()
{
    const QListWidgetItem* item = m_list1->currentItem();
    // The row of code 7 begins with "  7", which becomes "7". Setting the text enables the insert
    // button through Text1_Change.
    if (item)
        m_text1->setText(item->text().left(3).remove(u' '));
}

void AsciiCodesList::Command1_Click()
{
    // Taken as typed: leading zeros stay, so "007" is not shortened to "7".
    Choice = m_text1->text();
    done(QDialog::Accepted);
}

void AsciiCodesList::Command2_Click()
{
    Choice.clear();
    done(QDialog::Rejected);
}
