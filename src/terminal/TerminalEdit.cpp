#include "TerminalEdit.h"

#include <QMimeData>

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
