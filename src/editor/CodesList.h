#pragma once
#include "codec/Colours.h"
#include "editor/PickerDialog.h"
#include "files/DataFiles.h"

#include <QSize>

class QCheckBox;
class QListWidget;
class QPushButton;
class SimpleComboBox;

// The control-code and print-code pickers: one dialog, with what differs between the twins
// given as parameters.
class CodesList : public PickerDialog {
    Q_OBJECT
public:
    enum Box { CodeBox, SortedCommentBox, UnsortedCommentBox, SortCheckBox, Ok, Cancel };
    struct Twin {
        QString objectName;
        QString caption;
        Rgb codeColour;
        QString okCaption;
        QSize clientTwips;
        QList<Box> tabOrder;
    };

    // Lists the codes of descriptionFile; the window's tool tip names the file (or why it
    // could not be read), so the user sees whether the printer's own list or a sample is in use.
    CodesList(const Twin& twin, const DataFile& descriptionFile, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

public slots:
    void reject() override;

private:
    void createControls(const Twin& twin);
    void connectHandlers();
    void setTabOrder(const QList<Box>& order);
    QWidget* widgetOf(Box box) const;

    void Form_Load(const DataFile& descriptionFile);
    void CodeComboBox_Change();
    void SelectByCode();
    void SelectByComment(const SimpleComboBox* box);
    void chooseLine(const QString& line);
    void SortAlphabetically_Click();
    void OkButton_Click();
    void CancelButton_Click();

    SimpleComboBox* m_codeBox = nullptr;
    SimpleComboBox* m_unsortedCommentBox = nullptr;
    SimpleComboBox* m_sortedCommentBox = nullptr;
    QCheckBox* m_sortAlphabetically = nullptr;
    QListWidget* m_codeList = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    Rgb m_codeColour = PlainColour;
    // The line of each entry of the unsorted and the sorted comment box, row by row.
    QStringList m_unsortedLines;
    QStringList m_sortedLines;
    bool m_choosingLine = false;
};

class ControlCodesList : public CodesList {
    Q_OBJECT
public:
    explicit ControlCodesList(const DataFile& descriptionFile, QWidget* parent = nullptr);
};

class PrintCodesList : public CodesList {
    Q_OBJECT
public:
    explicit PrintCodesList(const DataFile& descriptionFile, QWidget* parent = nullptr);
};
