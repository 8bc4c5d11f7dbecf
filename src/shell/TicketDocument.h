#pragma once
#include "codec/TextRun.h"

#include <QObject>
#include <QString>

class RichTextBox;

// The ticket in the editor: the file it belongs to and whether it has changed since it was
// loaded or saved (TicketChanged). The flag is the editor document's own modification state.
class TicketDocument : public QObject {
    Q_OBJECT
public:
    explicit TicketDocument(RichTextBox& editor, QObject* parent = nullptr);

    bool changed() const; // TicketChanged
    void setChanged(bool changed);
    bool isEmpty() const;
    // The file the content was loaded from or saved to; empty for a ticket of the block.
    QString path() const { return m_path; }

    // Replaces the content by a ticket of the block; it then belongs to no file.
    void loadRuns(const RunList& runs);
    // Loads a ticket file; on failure the content and the file stay as they were. What the
    // user should know of a file that was loaded (it was cut short) is in *warning when given.
    bool openFile(const QString& path, QString* error, QString* warning = nullptr);
    // Writes the content as a ticket file; on success it belongs to that file, unchanged.
    bool saveFile(const QString& path, QString* error);
    RunList runs() const;
    // Empties the editor.
    void clear();

signals:
    void changedChanged(bool changed);
    void pathChanged(const QString& path);

private:
    void setPath(const QString& path);

    RichTextBox& m_editor;
    QString m_path;
};
