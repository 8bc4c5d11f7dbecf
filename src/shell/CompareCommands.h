#pragma once
#include "shell/CompareWindow.h"

#include <QObject>
#include <QPointer>
#include <QString>

class FileCommands;
class QWidget;
class TicketBlock;

// Comparing the current block with a block file: the File menu's command, and the offer made
// after an upload to compare the printer's block with the file whose block it replaced.
class CompareCommands : public QObject {
    Q_OBJECT
public:
    CompareCommands(TicketBlock& block, FileCommands& files, QWidget* dialogParent,
                    QObject* parent = nullptr);

    // "Compare Ticket Block with File ...": asks for a file and shows the differences.
    void CompareWithFile();
    // Called when an upload has replaced the block. The offer waits until the link is idle.
    void uploadCompleted();
    // The file the current block came from (opened or saved); empty when none.
    QString sourceFile() const { return m_sourceFile; }
    // The comparison window now open, if any.
    CompareWindow* window() const { return m_window; }

private:
    void offerAfterUpload(const QString& file);
    void compareWith(const QString& path, const QString& currentLabel);

    TicketBlock& m_block;
    FileCommands& m_files;
    QWidget* m_dialogParent;
    QString m_sourceFile;
    QPointer<CompareWindow> m_window;
};
