#pragma once
#include <QPlainTextEdit>

class QMimeData;

// The terminal's log control. Text pasted or dropped into it is not inserted by Qt (whose own
// path reads an empty clipboard's data through a null pointer): it is handed to the window,
// which sends it as typed text.
class TerminalEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

signals:
    void pasted(const QString& text); // never empty

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};
