/*
 * Ties the editor's content to a file path and a changed flag. The flag lives in the editor's
 * QTextDocument and only the path is kept here.
 */
#include "shell/TicketDocument.h"

#include "editor/RichTextBox.h"

#include <QTextDocument>

TicketDocument::TicketDocument(RichTextBox& editor, QObject* parent) : QObject(parent), m_editor(editor)
{
    // Connected once to the present document; the editor must keep that same document for the
    // signal to go on arriving.
    connect(m_editor.document(), &QTextDocument::modificationChanged, this, &TicketDocument::changedChanged);
}

bool TicketDocument::changed() const
{
    return m_editor.document()->isModified();
}

void TicketDocument::setChanged(bool changed)
{
    m_editor.document()->setModified(changed);
}

bool TicketDocument::isEmpty() const
{
    return m_editor.TextIsEmpty();
}

void TicketDocument::loadRuns(const RunList& runs)
{
    m_editor.SetRuns(runs);
    setPath(QString());
    // Cleared last, because filling the editor can itself mark the document as modified.
    setChanged(false);
}

bool TicketDocument::openFile(const QString& path, QString* error, QString* warning)
{
    if (!m_editor.LoadFile(path, error, warning))
        return false;
    setPath(path);
    setChanged(false);
    return true;
}

bool TicketDocument::saveFile(const QString& path, QString* error)
{
    if (!m_editor.SaveFile(path, error))
        return false;
    setPath(path);
    setChanged(false);
    return true;
}

RunList TicketDocument::runs() const
{
    return m_editor.Runs();
}

// Leaves the path as it is, unlike loadRuns().
void TicketDocument::clear()
{
    m_editor.SetText(QString());
}

void TicketDocument::setPath(const QString& path)
{
    if (m_path == path)
        return;
    m_path = path;
    emit pathChanged(path);
}
