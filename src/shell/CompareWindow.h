#pragma once
#include "block/BlockComparison.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QTextEdit;

// The differences between two blocks: a list of the tickets and keys that differ, and the
// selected ticket of both blocks side by side in the editor's colours, the differing lines
// marked. Read-only; Esc closes it.
class CompareWindow : public QDialog {
    Q_OBJECT
public:
    struct Side {
        QString label; // "Morning.K4B", "the K4750"
        QString image;
    };
    CompareWindow(const Side& a, const Side& b, const CodeDescriptionFiles& codes, QWidget* parent = nullptr);

    const BlockComparison& comparison() const { return m_comparison; }
    // The panes' texts, for the list's selected entry.
    QTextEdit* sideA() const { return m_sideA; }
    QTextEdit* sideB() const { return m_sideB; }
    QListWidget* differences() const { return m_list; }

private:
    void showEntry(int row);
    void showTicket(const TicketDifference& t);

    Side m_a, m_b;
    CodeDescriptionFiles m_codes;
    BlockComparison m_comparison;
    QLabel* m_verdict = nullptr;
    QLabel* m_labelA = nullptr;
    QLabel* m_labelB = nullptr;
    QListWidget* m_list = nullptr;
    QTextEdit* m_sideA = nullptr;
    QTextEdit* m_sideB = nullptr;
};
