#pragma once
#include "editor/PickerDialog.h"

#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The ASCII code picker: a decimal character code typed or chosen from the table of the 32
// control characters.
class AsciiCodesList : public PickerDialog {
    Q_OBJECT
public:
    explicit AsciiCodesList(QWidget* parent = nullptr);

    // The 32 rows of the table, in code order.
    static QStringList tableRows();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void reject() override;

private:
    void createControls();
    void Form_Load();
    void codeBoxChanged();
    void listClicked();
    void insertClicked();
    void cancelClicked();

    QLabel* m_header = nullptr;
    QListWidget* m_codeList = nullptr;
    QLineEdit* m_codeBox = nullptr;
    QPushButton* m_insertButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
