#pragma once
#include "codec/DescriptionFiles.h"
#include "editor/RichTextBox.h"

#include <QPointer>
#include <functional>

class PickerDialog;

// The ticket editor `RichText`: the rich-text control with the key and mouse handling that
// keeps the ticket notation whole, and the three code insertion commands.
class TicketEditor : public RichTextBox {
    Q_OBJECT
public:
    explicit TicketEditor(QWidget* parent = nullptr);

    void InsertAsciiCode();
    void InsertControlCode();
    void InsertPrintCode();
    // The description files the control-code and print-code pickers list. Changing them
    // discards pickers that were loaded from the old ones.
    void setCodeFiles(const CodeDescriptionFiles& files);
    // Looks the description files up again; a kept picker of a file no longer in use goes.
    void lookUpCodeFiles();

    // How many digit keys were pressed in a row without Shift; only "more than 3" matters.
    int DigitKeyRun = 0;

signals:
    void ticketTextChanged(bool hasText);
    void focusReceived();
    void putRequested();
    // Something the user did was refused; the text says why, for the window's status line.
    void notice(const QString& text);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void insertForeignText(const QString& text) override;
    void nothingPasted(const QString& reason) override;

private:
    void RichText_Change();
    void RichText_GotFocus();
    void RichText_Click();
    void RichText_KeyUp();
    void RichText_DblClick();
    // True when the key is cancelled.
    bool RichText_KeyDown(const QKeyEvent& event);

    bool IsLineBreakMarkAt(int offset) const;
    bool keyRule(int key, int shiftState, bool typesText);
    bool asciiTokenIsFull() const;
    Rgb colourAtCaret() const;
    void removeSelection();
    QString heldAtMarkReason(const QString& what) const;
    void switchTypingToPlain(bool typesText);
    void queueKeystroke(Qt::Key key);
    QString showPicker(QPointer<PickerDialog>& slot, const std::function<PickerDialog*()>& create);
    void insertCodeLine(const QString& choice, bool print);

    // The last key was held back because the caret or selection starts just after a mark.
    bool m_heldAtMark = false;
    QList<const QEvent*> m_queuedKeystrokes; // posted and not yet arrived
    CodeDescriptionFiles m_codeFiles;
    // The files are looked up afresh before each picker opens, unless a caller chose them, so
    // that the printer's own list put in the user's folder is listed without a restart.
    bool m_lookUpCodeFiles = true;
    QPointer<PickerDialog> m_asciiCodes;
    QPointer<PickerDialog> m_controlCodes;
    QPointer<PickerDialog> m_printCodes;
};
