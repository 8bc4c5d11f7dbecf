#include "editor/SimpleComboBox.h"

#include "ui/LightPage.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

SimpleComboBox::SimpleComboBox(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_list(new QListWidget(this))
{
    // The list belongs to the box: the edit field takes the focus and Up/Down walk the list.
    m_list->setFocusPolicy(Qt::NoFocus);
    setFocusProxy(m_edit);
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        showMatchingEntry(text);
        emit textChanged(text);
    });
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { choose(m_list->row(item)); });
    // A double click chooses its entry first, whatever clicks came before it.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const int row = m_list->row(item);
        choose(row);
        emit entryDoubleClicked(row);
    });
}

QString SimpleComboBox::text() const
{
    return m_edit->text();
}

void SimpleComboBox::setText(const QString& text)
{
    if (text != m_edit->text())
        m_edit->setText(text);
}

void SimpleComboBox::setEntries(const QStringList& entries)
{
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    m_list->addItems(entries);
}

QStringList SimpleComboBox::entries() const
{
    QStringList list;
    for (int i = 0; i < m_list->count(); ++i)
        list.append(m_list->item(i)->text());
    return list;
}

void SimpleComboBox::setTextColour(Rgb colour)
{
    const QColor qcolour = QColor::fromRgb(QRgb(0xFF000000u | colour));
    // The editor colours were chosen for a light page: it stays light in a dark theme.
    for (QWidget* w : {static_cast<QWidget*>(m_edit), static_cast<QWidget*>(m_list)})
        KeepLightPage(w, qcolour);
}

void SimpleComboBox::setAccessibleNames(const QString& field, const QString& list)
{
    m_edit->setAccessibleName(field);
    m_list->setAccessibleName(list);
}

void SimpleComboBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int editHeight = m_edit->sizeHint().height();
    m_edit->setGeometry(0, 0, width(), editHeight);
    m_list->setGeometry(0, editHeight, width(), qMax(0, height() - editHeight));
}

bool SimpleComboBox::eventFilter(QObject* watched, QEvent* event)
{
    // Entering the box from the keyboard or by opening the dialog selects its text, so that
    // typing replaces it, as in any combo box.
    if (watched == m_edit && event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
        m_edit->selectAll();
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int step = key->key() == Qt::Key_Down ? 1 : key->key() == Qt::Key_Up ? -1 : 0;
        if (step != 0 && m_list->count() > 0) {
            const int row = qBound(0, m_list->currentRow() + step, m_list->count() - 1);
            choose(row);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SimpleComboBox::choose(int row)
{
    if (row < 0 || row >= m_list->count())
        return;
    setText(m_list->item(row)->text());
    {
        const QSignalBlocker blocker(m_list);
        m_list->setCurrentRow(row);
    }
    emit entryChosen(row);
}

// The list shows the entry that the text names, as a simple combo box does while typing.
void SimpleComboBox::showMatchingEntry(const QString& text)
{
    const QSignalBlocker blocker(m_list);
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->text() == text) {
            if (m_list->currentRow() != i)
                m_list->setCurrentRow(i);
            m_list->scrollToItem(m_list->item(i));
            return;
        }
    }
    m_list->clearSelection();
}
