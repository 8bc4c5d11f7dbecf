#include "editor/PickerDialog.h"

#include <QCloseEvent>

PickerDialog::PickerDialog(QWidget* parent) : QDialog(parent) {}

void PickerDialog::closeEvent(QCloseEvent* event)
{
    // OK, Cancel and Esc hide the dialog without a close event; only the close control gets here.
    Choice.clear();
    m_discarded = true;
    QDialog::closeEvent(event);
}
