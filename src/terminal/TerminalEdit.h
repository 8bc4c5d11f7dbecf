#pragma once
#include <QPlainTextEdit>

class QMimeData;

// The terminal's log control. Text pasted into it is not inserted by Qt (whose own path reads
// an empty clipboard's data through a null pointer): it is handed to the window, which sends
// it as typed text. Nothing is dropped on it: a selection dragged within the log would
// otherwise go out on the line.
class TerminalEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TerminalEdit(QWidget* parent = nullptr);

signals:
    void pasted(const QString& text); // never empty

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
