#pragma once
#include <QDialog>

// What the three code pickers share: the result string `Choice` and their lifetime. OK and
// Cancel only hide a picker; closing it with the window's close control discards it.
class PickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit PickerDialog(QWidget* parent = nullptr);

    // "" when nothing was chosen.
    QString Choice;
    // Closed through the close control: the owner throws it away and builds a new one.
    bool isDiscarded() const { return m_discarded; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_discarded = false;
};
