#pragma once
#include "block/TableMerge.h"
#include "block/TextReplace.h"
#include "codec/TextRun.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

// The list of the tickets a change over the block would change, with their old and new lines,
// shown before anything changes.
void ShowTicketChanges(QTreeWidget* list, const QList<TicketTextChange>& changes);

// "Replace in All Tickets": the texts, Match case, and the tickets that would change. The
// preview follows every keystroke; Replace is enabled only while something would change.
class ReplaceAllDialog : public QDialog {
    Q_OBJECT
public:
    ReplaceAllDialog(const QString& image, QWidget* parent);
    // The change the dialog shows now (the one Replace makes).
    const TextReplaceResult& result() const { return m_result; }

private:
    void refresh();

    QString m_image;
    QLineEdit* m_find = nullptr;
    QLineEdit* m_replacement = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QTreeWidget* m_preview = nullptr;
    QLabel* m_problem = nullptr;
    QPushButton* m_replace = nullptr;
    TextReplaceResult m_result;
};

// "Merge Table into Block": the template (the ticket in the editor or a ticket file), the table,
// and the tickets the rows would make. Browse asks through the dialog seam.
class MergeTableDialog : public QDialog {
    Q_OBJECT
public:
    MergeTableDialog(const QString& image, const RunList& editorTicket, const QString& folder,
                     QWidget* parent);
    const TableMergeResult& result() const { return m_result; }

private:
    void browse(QLineEdit* box, const QString& description, const QString& pattern);
    void refresh();

    QString m_image;
    RunList m_editorTicket;
    QString m_folder;
    QRadioButton* m_useEditor = nullptr;
    QRadioButton* m_useFile = nullptr;
    QLineEdit* m_templateFile = nullptr;
    QLineEdit* m_table = nullptr;
    QTreeWidget* m_preview = nullptr;
    QLabel* m_problem = nullptr;
    QPushButton* m_merge = nullptr;
    TableMergeResult m_result;
};
