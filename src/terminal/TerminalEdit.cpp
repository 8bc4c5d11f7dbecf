#include "terminal/TerminalEdit.h"

#include <QDropEvent>
#include <QMimeData>

TerminalEdit::TerminalEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    setAcceptDrops(false);
}

bool TerminalEdit::canInsertFromMimeData(const QMimeData* source) const
{
    return source && source->hasText();
}

void TerminalEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText())
        return;
    const QString text = source->text();
    if (!text.isEmpty())
        emit pasted(text);
}

void TerminalEdit::dragEnterEvent(QDragEnterEvent* event)
{
    event->ignore();
}

void TerminalEdit::dragMoveEvent(QDragMoveEvent* event)
{
    event->ignore();
}

void TerminalEdit::dropEvent(QDropEvent* event)
{
    event->ignore();
}
