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
    m_header = new QLabel(QStringLiteral("   ASCII     Hex           Binary           Ctrl    Name"), this);
    m_header->setObjectName(QStringLiteral("CodeTableHeader"));
    m_header->setGeometry(PickerGeometry::rect(120, 120, 3615, 255));
    m_codeList = new QListWidget(this);
    m_codeList->setObjectName(QStringLiteral("CodeList"));
    m_codeList->setGeometry(PickerGeometry::rect(120, 420, 3615, 3375));
    m_codeList->setFont(CourierFont());
    m_codeList->addItems(tableRows());
    m_cancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    m_cancelButton->setGeometry(PickerGeometry::rect(120, 3900, 735, 495));
    m_codeBox = new QLineEdit(this);
    m_codeBox->setObjectName(QStringLiteral("CodeBox"));
    m_codeBox->setGeometry(PickerGeometry::rect(960, 4020, 435, 315));
    m_codeBox->setMaxLength(3);
    // Pasted text obeys the same rule as typed keys: digits only.
    m_codeBox->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), m_codeBox));
    m_codeBox->installEventFilter(this);
    m_insertButton = new QPushButton(QStringLiteral("&Insert ASCII Code in Ticket"), this);
    m_insertButton->setObjectName(QStringLiteral("InsertButton"));
    m_insertButton->setGeometry(PickerGeometry::rect(1560, 3900, 2175, 495));
    m_insertButton->setDefault(true);
    m_insertButton->setEnabled(false);
    m_codeList->setAccessibleName(QStringLiteral("ASCII codes"));
    m_codeBox->setAccessibleName(QStringLiteral("ASCII code"));
    m_codeBox->setAccessibleDescription(QStringLiteral("The decimal code to insert, 0 to 999."));
    QWidget::setTabOrder(m_codeList, m_insertButton);
    QWidget::setTabOrder(m_insertButton, m_cancelButton);
    QWidget::setTabOrder(m_cancelButton, m_codeBox);
    // The header's spacing was made for a narrower face; it shrinks until "Name" fits.
    CaptionFit::fitCaptions(this);

    connect(m_codeBox, &QLineEdit::textChanged, this, &AsciiCodesList::codeBoxChanged);
    connect(m_codeList, &QListWidget::itemClicked, this, &AsciiCodesList::listClicked);
    connect(m_codeList, &QListWidget::currentRowChanged, this, &AsciiCodesList::listClicked);
    connect(m_codeList, &QListWidget::itemDoubleClicked, this, [this] {
        listClicked();
        insertClicked();
    });
    connect(m_insertButton, &QPushButton::clicked, this, &AsciiCodesList::insertClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &AsciiCodesList::cancelClicked);
}

void AsciiCodesList::Form_Load()
{
    setTextColour(m_codeBox, AsciiTokenColour);
    setTextColour(m_codeList, SeparatorColour);
}

void AsciiCodesList::showEvent(QShowEvent* event)
{
    // Form_Activate
    PickerDialog::showEvent(event);
    m_codeBox->clear();
    Choice.clear();
    m_codeBox->setFocus(Qt::OtherFocusReason);
}

// Typing in the code box: a typed character other than a digit or Backspace is discarded.
bool AsciiCodesList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_codeBox && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (!text.isEmpty() && text.at(0).isPrint() && !text.at(0).isDigit())
            return true;
    }
    return PickerDialog::eventFilter(watched, event);
}

void AsciiCodesList::reject()
{
    cancelClicked();
}

void AsciiCodesList::codeBoxChanged()
{
    const QString text = m_codeBox->text();
    const double value = LeadingNumber(text);
    if (value > 999) {
        m_codeBox->setText(text.left(text.size() - 1));
        m_codeBox->end(false);
        return;
    }
    m_insertButton->setEnabled(!text.trimmed().isEmpty());
}

void AsciiCodesList::listClicked()
{
    const QListWidgetItem* item = m_codeList->currentItem();
    if (item)
        m_codeBox->setText(item->text().left(3).remove(u' '));
}

void AsciiCodesList::insertClicked()
{
    Choice = m_codeBox->text();
    done(QDialog::Accepted);
}

void AsciiCodesList::cancelClicked()
{
    Choice.clear();
    done(QDialog::Rejected);
}
