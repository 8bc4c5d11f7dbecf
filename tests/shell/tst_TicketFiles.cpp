// The ticket document and the file commands on their own: a real editor, a block, scripted
// dialogs, files in a temporary folder. No main window.
#include "ScriptedDialogs.h"
#include "TestFiles.h"
#include "block/BlockFile.h"
#include "block/BlockImage.h"
#include "block/TicketBlock.h"
#include "editor/TicketEditor.h"
#include "shell/FileCommands.h"
#include "shell/TicketDocument.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Builds a sealed block image from the ticket part alone; the fixed tail is the same for each
// caller. An empty string gives a block that consists of the tail only.
QString blockImage(const char* tickets)
{
    return SealBlockImage(QLatin1String(tickets) + QStringLiteral("80000000000000000000"));
}

// What the tests work on: the editor with its document, a block, and the file commands on both.
struct Desk {
    // The order of these members matters: the document refers to the editor and the file commands
    // to document and block. Members are built from top to bottom and destroyed in reverse, so
    // nothing outlives what it refers to.
    TicketEditor editor;
    TicketDocument document{editor};
    TicketBlock block;
    FileCommands files{document, block, nullptr};
    Desk()
    {
        // The keys are sent to a real widget, so it is shown and given the focus before a test
        // types.
        editor.show();
        editor.setFocus();
    }
    // Text goes in as key presses, as from a user, so it passes through the undo history and the
    // modification state that the tests look at.
    void type(const QString& text) { QTest::keyClicks(&editor, text); }
    void undo() { QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier); }
    void redo() { QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }
    // A block of one ticket, changed since it was loaded.
    void changeBlock()
    {
        // The flag is set after the image, so it is true whatever setImage() does to it.
        block.setImage(blockImage("08C800411000"));
        block.setChanged(true);
    }
};
} // namespace

// Checks the ticket document and the file commands through what a user would notice: text, names,
// the changed flag, dialogs and files on disk. Each test builds its own Desk, queues the answers
// in m_dialogs before calling a command, and afterwards compares the dialogs recorded there with
// the expected order. Most tests run the same steps for a ticket and for a block, chosen by a
// column of the data table.
class TestTicketFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Made anew for each data row, so that neither answers left over nor dialogs recorded pass
    // from one row to the next.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString folder() const { return m_dir.path() + u'/'; }

private slots:
    void init() { m_dialogs = std::make_unique<ScriptedDialogs>(); }
    void cleanup()
    {
        m_dialogs.reset();
        // Only files directly in the folder are listed. That is enough, as the tests make no
        // subfolders, and the folder itself serves all rows.
        for (const QString& name : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(path(name));
    }

    // The flag is the document's own modification state: typing sets it, taking content in
    // (a ticket of the block, a file) or saving clears it, and undoing back to what was taken
    // in or saved clears it again. It says whether the text differs from its ticket.
    void changedFollowsTheDocument_data()
    {
        // The column names the way in which the text "ab" becomes the settled state. The steps
        // after it are the same for the three ways.
        QTest::addColumn<QString>("settle");
        QTest::newRow("ticket of the block") << "loadRuns";
        QTest::newRow("opened") << "open";
        QTest::newRow("saved") << "save";
    }
    void changedFollowsTheDocument()
    {
        QFETCH(QString, settle);
        const QString file = path(QStringLiteral("t.K4T"));
        QString error;
        {
            // The block ends the writer's Desk before the one under test is built; only the file
            // with "ab" remains of it.
            Desk writer;
            writer.type(QStringLiteral("ab"));
            QVERIFY(writer.document.saveFile(file, &error));
        }
        Desk d;
        QSignalSpy spy(&d.document, &TicketDocument::changedChanged);
        QVERIFY(!d.document.changed());
        // Saving keeps what was typed, so that row has to type "ab" itself. The other two type
        // "zz", which shows that loading replaces the text.
        d.type(settle == QLatin1String("save") ? QStringLiteral("ab") : QStringLiteral("zz"));
        QVERIFY(d.document.changed());
        // Two keys but one signal: it reports a change of the flag, not each edit.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.last().at(0).toBool(), true);

        if (settle == QLatin1String("loadRuns")) {
            TextRun run;
            run.text = QStringLiteral("ab");
            d.document.loadRuns({run});
            // A ticket from the block belongs to no file, so the path is empty.
            QCOMPARE(d.document.path(), QString());
        } else {
            QVERIFY2(settle == QLatin1String("open") ? d.document.openFile(file, &error)
                                                     : d.document.saveFile(file, &error),
                     qPrintable(error));
            QCOMPARE(d.document.path(), file);
        }
        QVERIFY(!d.document.changed());
        QCOMPARE(spy.last().at(0).toBool(), false);
        QCOMPARE(d.editor.Text(), QStringLiteral("ab"));

        // The cursor need not be at the end after loading; without this step the "c" could land in
        // front and give "cab".
        QTest::keyClick(&d.editor, Qt::Key_End, Qt::ControlModifier);
        d.type(QStringLiteral("c"));
        QVERIFY(d.document.changed());
        // The flag follows the position in the history: undoing the "c" gives "ab" and clears it,
        // redoing gives "abc" and sets it, and undoing once more clears it again.
        d.undo();
        QCOMPARE(d.editor.Text(), QStringLiteral("ab"));
        QVERIFY(!d.document.changed());
        QCOMPARE(spy.last().at(0).toBool(), false);
        d.redo();
        QCOMPARE(d.editor.Text(), QStringLiteral("abc"));
        QVERIFY(d.document.changed());
        d.undo();
        QVERIFY(!d.document.changed());
        // One step further back than the settled state, where saving and loading differ.
        d.undo();
        if (settle == QLatin1String("save")) {
            // Saving keeps the history: undoing further goes back behind the saved text.
            QVERIFY(d.editor.Text() != QStringLiteral("ab"));
            QVERIFY(d.document.changed());
        } else {
            // A loaded ticket starts a fresh history: nothing before it comes back.
            QCOMPARE(d.editor.Text(), QStringLiteral("ab"));
            QVERIFY(!d.document.changed());
        }
    }

    void failedOpenOrSaveLeavesTheDocument_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("file");
        QTest::newRow("open missing") << "open"
                                      << "missing.K4T";
        QTest::newRow("open junk") << "open"
                                   << "junk.K4T";
        // junk.K4T is a regular file, so nothing can be created below it, and the folder "none"
        // does not exist. Both fail for root too, which a write-protected folder would not ensure.
        QTest::newRow("save into a file") << "save"
                                          << "junk.K4T/t.K4T";
        QTest::newRow("save into no folder") << "save"
                                             << "none/t.K4T";
    }
    void failedOpenOrSaveLeavesTheDocument()
    {
        QFETCH(QString, operation);
        QFETCH(QString, file);
        WriteFile(path(QStringLiteral("junk.K4T")), "not rich text");
        Desk d;
        QString error;
        // Gives the document a name and a clean state first. The "x" typed next is then a change
        // that the failed operation could lose.
        QVERIFY(d.document.saveFile(path(QStringLiteral("own.K4T")), &error));
        d.type(QStringLiteral("x"));
        // Set up after the first save, so that it counts only signals from the operation that
        // fails.
        QSignalSpy pathSpy(&d.document, &TicketDocument::pathChanged);
        const bool ok = operation == QLatin1String("open") ? d.document.openFile(path(file), &error)
                                                           : d.document.saveFile(path(file), &error);
        QVERIFY(!ok);
        QVERIFY2(error.contains(QFileInfo(file).fileName()) || error.contains(QFileInfo(file).path()),
                 qPrintable(error));
        QCOMPARE(d.editor.Text(), QStringLiteral("x"));
        QVERIFY(d.document.changed());
        QCOMPARE(d.document.path(), path(QStringLiteral("own.K4T")));
        QCOMPARE(pathSpy.count(), 0);
    }

    // The questions that offer to save first, before opening a ticket or a block: asked while
    // the flag is still set after a Yes, never for an empty editor or list.
    void saveFirstQuestions_data()
    {
        QTest::addColumn<bool>("block");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
        QTest::addColumn<QStringList>("files"); // answers of the file dialogs; "" cancels
        QTest::addColumn<QStringList>("asked"); // titles, or the dialog kind
        QTest::addColumn<bool>("saved");
        using B = QList<QMessageBox::StandardButton>;
        const auto Yes = QMessageBox::Yes, No = QMessageBox::No;
        // Tickets and blocks must behave alike, so the five cases are added once for each, with
        // their own titles and file names.
        for (const bool block : {false, true}) {
            const char* kind = block ? "block: " : "ticket: ";
            const QString title =
                block ? QStringLiteral("Ticket block changed") : QStringLiteral("Ticket changed");
            const QString save = block ? QStringLiteral("saved.K4B") : QStringLiteral("saved.K4T");
            const QString open = block ? QStringLiteral("other.K4B") : QStringLiteral("other.K4T");
            QTest::addRow("%sNo", kind)
                << block << false << B{No} << QStringList{open} << QStringList{title, "open"} << false;
            QTest::addRow("%sYes, saved", kind) << block << false << B{Yes} << QStringList{save, open}
                                                << QStringList{title, "save", "open"} << true;
            // The first Yes leads to a save dialog that is cancelled. Nothing was saved, so the
            // question comes again; the second Yes saves, and only then does the open dialog
            // appear.
            QTest::addRow("%sYes, dialog cancelled, Yes, saved", kind)
                << block << false << B{Yes, Yes} << QStringList{"", save, open}
                << QStringList{title, "save", title, "save", "open"} << true;
            // Here the second answer is No, so the open goes ahead without a saved file.
            QTest::addRow("%sYes, dialog cancelled, No", kind)
                << block << false << B{Yes, No} << QStringList{"", open}
                << QStringList{title, "save", title, "open"} << false;
            QTest::addRow("%sempty", kind)
                << block << true << B{} << QStringList{open} << QStringList{"open"} << false;
        }
    }
    void saveFirstQuestions()
    {
        QFETCH(bool, block);
        QFETCH(bool, empty);
        QFETCH(QList<QMessageBox::StandardButton>, answers);
        QFETCH(QStringList, files);
        QFETCH(QStringList, asked);
        QFETCH(bool, saved);
        QString error;
        const QString otherImage = blockImage("092C004210000000000000000000");
        // The files to be opened are made beforehand, with contents unlike what the Desk holds, so
        // that a successful open can be told from one that did nothing.
        QVERIFY(WriteBlockFile(path(QStringLiteral("other.K4B")), otherImage, &error));
        {
            Desk other;
            other.type(QStringLiteral("other"));
            QVERIFY(other.document.saveFile(path(QStringLiteral("other.K4T")), &error));
        }

        Desk d;
        if (block) {
            d.changeBlock();
            if (empty) {
                // The flag is set although the block is empty: the flag alone must not raise the
                // question.
                d.block.setImage(EmptyBlockImage());
                d.block.setChanged(true);
            }
        } else {
            d.type(QStringLiteral("mine"));
            if (empty)
                d.editor.SetText(QString());
        }
        // Taken before the command runs, since opening replaces it; it is what the saved file has
        // to contain.
        const QString before = block ? d.block.image() : d.editor.Text();
        m_dialogs->answers = answers;
        // An empty name in the table stands for a cancelled dialog and becomes nullopt; the others
        // become full paths in the test folder.
        for (const QString& f : files)
            m_dialogs->files.append(f.isEmpty() ? std::nullopt : std::optional<QString>(path(f)));
        block ? d.files.LoadList() : d.files.LoadTicket();

        QStringList seen;
        // Questions are noted by title and file dialogs by kind, so one list shows the order of
        // both, for example "Ticket changed", "save", "open".
        for (const ScriptedDialogs::Asked& a : m_dialogs->asked)
            seen << (a.kind == QLatin1String("ask") ? a.title : a.kind);
        QCOMPARE(seen, asked);
        // No question went beyond the script, and the next check shows that each scripted file
        // answer was used.
        QCOMPARE(m_dialogs->unanswered, 0);
        QVERIFY(m_dialogs->files.isEmpty());
        for (const ScriptedDialogs::Asked& a : m_dialogs->asked)
            if (a.kind == QLatin1String("ask"))
                QCOMPARE(a.text, block ? QStringLiteral("Save the current ticket block?")
                                       : QStringLiteral("Save the current ticket?"));

        // What was there before is in the saved file; the open went ahead.
        if (block) {
            QCOMPARE(QFile::exists(path(QStringLiteral("saved.K4B"))), saved);
            // A block file is the image as plain text followed by CR LF. The image read back from
            // other.K4B below comes without that line end.
            if (saved)
                QCOMPARE(FileBytes(path(QStringLiteral("saved.K4B"))), before.toLatin1() + "\r\n");
            QCOMPARE(d.block.image(), otherImage);
            QCOMPARE(d.files.listName(), QStringLiteral("other"));
            QVERIFY(!d.block.changed());
        } else {
            QCOMPARE(QFile::exists(path(QStringLiteral("saved.K4T"))), saved);
            if (saved) {
                // A ticket file holds more than the bare text, so it is opened in a second Desk
                // and the texts are compared.
                Desk check;
                QVERIFY(check.document.openFile(path(QStringLiteral("saved.K4T")), &error));
                QCOMPARE(check.editor.Text(), before);
            }
            QCOMPARE(d.editor.Text(), QStringLiteral("other"));
            QCOMPARE(d.files.ticketName(), QStringLiteral("other"));
            QVERIFY(!d.document.changed());
        }
    }

    // "Existing File": No opens the save dialog again, as it was first opened; Cancel then
    // leaves the file, the name, the flag and the folders as they were.
    void saveAsDeclinedOverwriteThenCancelledChangesNothing_data()
    {
        QTest::addColumn<bool>("block");
        QTest::newRow("ticket") << false;
        QTest::newRow("block") << true;
    }
    void saveAsDeclinedOverwriteThenCancelledChangesNothing()
    {
        QFETCH(bool, block);
        const QString ext = block ? QStringLiteral("K4B") : QStringLiteral("K4T");
        Desk d;
        // Four different folders, so that using or changing the wrong one shows. They need not
        // exist, as the scripted dialogs return full paths of their own.
        const FileFolders folders{QStringLiteral("/lt/"), QStringLiteral("/st/"), QStringLiteral("/ll/"),
                                  QStringLiteral("/sl/")};
        QString error;
        if (block) {
            QVERIFY(WriteBlockFile(path(QStringLiteral("Morning.K4B")), blockImage(""), &error));
            // Opening the file gives the block its name, Morning, which the save dialog has to
            // offer later; changeBlock() then leaves something to save.
            QVERIFY(d.files.OpenTicketBlockFile(path(QStringLiteral("Morning.K4B"))));
            d.changeBlock();
        } else {
            QVERIFY(d.document.saveFile(path(QStringLiteral("Morning.K4T")), &error));
            d.type(QStringLiteral("x"));
        }
        // Set after the files above were opened or saved, so that the comparison at the end starts
        // from exactly these values.
        d.files.setFolders(folders);
        WriteFile(path(QStringLiteral("Old.") + ext), "old");
        // The first save dialog chooses the existing file; the second, reached by answering No, is
        // cancelled.
        m_dialogs->files = {path(QStringLiteral("Old.") + ext), std::nullopt};
        m_dialogs->answers = {QMessageBox::No};
        block ? d.files.SaveList() : d.files.SaveTicketAs();

        // File dialogs are recorded without a title, so the empty entries 0 and 2 are the save
        // dialogs around the question.
        QCOMPARE(m_dialogs->titles(), (QStringList{QString(), "Existing File", QString()}));
        QCOMPARE(m_dialogs->asked[1].text, QStringLiteral("\"Old.%1\" exists.\r\n\r\nOverwrite?").arg(ext));
        QCOMPARE(m_dialogs->asked[1].buttons, QMessageBox::Yes | QMessageBox::No);
        // Both dialogs must offer Morning in the original folder; the declined name Old must not
        // carry over into the second.
        for (int i : {0, 2}) {
            const FileDialogRequest& r = m_dialogs->asked[i].file;
            QCOMPARE(m_dialogs->asked[i].kind, QStringLiteral("save"));
            QCOMPARE(r.folder, block ? folders.saveList : folders.saveTicket);
            QCOMPARE(r.fileName, QStringLiteral("Morning.") + ext);
            QCOMPARE(r.defaultSuffix, ext);
        }
        QCOMPARE(FileBytes(path(QStringLiteral("Old.") + ext)), QByteArray("old"));
        QCOMPARE(block ? d.files.listName() : d.files.ticketName(), QStringLiteral("Morning"));
        QVERIFY(block ? d.block.changed() : d.document.changed());
        const FileFolders now = d.files.folders();
        // Put into lists, the four folders are compared at once, and a failure names the first
        // that differs.
        QCOMPARE((QStringList{now.loadTicket, now.saveTicket, now.loadList, now.saveList}),
                 (QStringList{folders.loadTicket, folders.saveTicket, folders.loadList, folders.saveList}));
    }

    // A write that fails says so and keeps the name, the flag and the folders; an existing
    // file of that name stays whole.
    void failedSaveKeepsNameFlagAndFolders_data()
    {
        QTest::addColumn<bool>("block");
        QTest::addColumn<QString>("target");
        QTest::newRow("ticket into a file") << false << "plain/t.K4T";
        QTest::newRow("ticket into no folder") << false << "none/t.K4T";
        QTest::newRow("block into a file") << true << "plain/b.K4B";
        QTest::newRow("block into no folder") << true << "none/b.K4B";
    }
    void failedSaveKeepsNameFlagAndFolders()
    {
        QFETCH(bool, block);
        QFETCH(QString, target);
        // A regular file where the target path needs a folder, so writing to plain/t.K4T or
        // plain/b.K4B cannot succeed.
        WriteFile(path(QStringLiteral("plain")), "x");
        Desk d;
        QString error;
        if (block) {
            QVERIFY(WriteBlockFile(path(QStringLiteral("Kept.K4B")), blockImage(""), &error));
            QVERIFY(d.files.OpenTicketBlockFile(path(QStringLiteral("Kept.K4B"))));
            d.changeBlock();
        } else {
            QVERIFY(d.document.saveFile(path(QStringLiteral("Kept.K4T")), &error));
            d.type(QStringLiteral("x"));
        }
        const FileFolders folders{QStringLiteral("/lt/"), QStringLiteral("/st/"), QStringLiteral("/ll/"),
                                  QStringLiteral("/sl/")};
        d.files.setFolders(folders);
        // No answer to a question is queued: the target does not exist, so there is nothing to
        // overwrite and the save is tried at once.
        m_dialogs->files = {path(target)};
        block ? d.files.SaveList() : d.files.SaveTicketAs();

        // The error has to be the last dialog: after it the command ends and does not offer the
        // save dialog again.
        QCOMPARE(m_dialogs->titles().last(), QStringLiteral("Error"));
        QCOMPARE(m_dialogs->asked.last().icon, QMessageBox::Critical);
        QVERIFY(!QFile::exists(path(target)));
        QCOMPARE(block ? d.files.listName() : d.files.ticketName(), QStringLiteral("Kept"));
        QVERIFY(block ? d.block.changed() : d.document.changed());
        // Besides the name shown, the document keeps the full path of the file it was last saved
        // to.
        if (!block)
            QCOMPARE(d.document.path(), path(QStringLiteral("Kept.K4T")));
        const FileFolders now = d.files.folders();
        QCOMPARE(now.saveTicket, folders.saveTicket);
        QCOMPARE(now.saveList, folders.saveList);
    }
};

// Hands the tests over as a plain QObject, so that a caller can run them without knowing the
// class, which is defined only here. The caller owns the object.
std::unique_ptr<QObject> makeTicketFilesTests()
{
    return std::make_unique<TestTicketFiles>();
}
#include "tst_TicketFiles.moc"
