#include "BlockTestSupport.h"
#include "MainWindowHarness.h"
#include "TestFiles.h"

#include "block/BlockFile.h"
#include "codec/Cp1252.h"
#include "editor/TicketEditor.h"
#include "shell/BlockTextCommands.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

// Replace in All Tickets and Merge Table into Block in the real window: the keys and the mouse
// of a user, then the block saved through Save Ticket Block As, byte for byte.
class BlockTextWindowTest : public QObject, MainWindowHarness {
    Q_OBJECT
private slots:
    void initTestCase() { keepSettings(QStringLiteral("tst_block_text")); }
    void init() { startAfresh(); }
    void cleanup() { finish(); }

    void replaceInAllTicketsWithUndo();
    void mergeTableIntoBlockWithUndo();
    void replaceNeedsABlock();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Saves the block as a user does and returns the bytes of the file.
    QByteArray savedBlock(const QString& name);
    QDialog* openDialog();
    void useFileMenu(Qt::Key letter);
    QTemporaryDir m_dir;
};

namespace {
// The character words of printed text: a line end is CR LF.
QString words(const QString& text)
{
    QString hex;
    for (const QChar c : text)
        hex += c == u'\n' ? QStringLiteral("000D000A") : WordHex(*Cp1252::fromUnicode(c));
    return hex;
}

QByteArray fileOf(const QString& image)
{
    return image.toLatin1() + "\r\n";
}

QString priceBlock(const QString& price)
{
    return blocktest::blockOf(blocktest::ticketHex(201, words("Child " + price)) +
                                  blocktest::ticketHex(200, words("Adult " + price) + "2007"),
                              {200, 0, 0, 0});
}
} // namespace

QByteArray BlockTextWindowTest::savedBlock(const QString& name)
{
    QFile::remove(path(name));
    m_dialogs->files = {path(name)};
    m_window->SaveList();
    return FileBytes(path(name));
}

QDialog* BlockTextWindowTest::openDialog()
{
    QDialog* dialog = nullptr;
    if (!QTest::qWaitFor([&] {
            dialog = m_window->blockText()->dialog();
            return dialog && dialog->isVisible();
        }))
        return nullptr;
    return dialog;
}

void BlockTextWindowTest::useFileMenu(Qt::Key letter)
{
    QMenu* menu = child<QMenu>("FileMenu");
    QTest::keyClick(m_window.get(), Qt::Key_F, Qt::AltModifier);
    QVERIFY(QTest::qWaitFor([&] { return menu->isVisible(); }));
    QTest::keyClick(menu, letter);
    QVERIFY(QTest::qWaitFor([&] { return !menu->isVisible(); }));
}

void BlockTextWindowTest::replaceInAllTicketsWithUndo()
{
    const QString original = priceBlock("5.50");
    WriteFile(path("Prices.K4B"), fileOf(original));
    start(path("Prices.K4B"), Shown::Active);
    // Ticket 200 into the editor: its row clicked, then Edit.
    auto* list = child<QListView>("TicketList");
    const QModelIndex row200 = list->model()->index(0, 0);
    QCOMPARE(row200.data().toString().left(3), QStringLiteral("200"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row200).center());
    QTest::mouseClick(child<QPushButton>("EditButton"), Qt::LeftButton);
    QVERIFY(m_window->editor()->Text().startsWith(QStringLiteral("Adult÷5.50")));

    QTest::keyClick(m_window.get(), Qt::Key_H, Qt::ControlModifier);
    QDialog* dialog = openDialog();
    QVERIFY(dialog);
    auto* replace = dialog->findChild<QPushButton*>("ReplaceButton");
    auto* preview = dialog->findChild<QTreeWidget*>("ChangePreview");
    QTest::keyClicks(dialog->findChild<QLineEdit*>("FindText"), "5.50");
    QTest::keyClicks(dialog->findChild<QLineEdit*>("ReplacementText"), "6.00");
    // Before anything changes: each ticket with its old and new line, in the block's order.
    QCOMPARE(preview->topLevelItemCount(), 2);
    QCOMPARE(preview->topLevelItem(0)->text(0), QStringLiteral("201"));
    QCOMPARE(preview->topLevelItem(0)->text(1), QStringLiteral("Child 5.50"));
    QCOMPARE(preview->topLevelItem(0)->text(2), QStringLiteral("Child 6.00"));
    QCOMPARE(m_window->blockImage(), original);
    // Match case with nothing in that case changes nothing.
    QTest::keyClick(dialog->findChild<QLineEdit*>("FindText"), Qt::Key_Home);
    QTest::mouseClick(dialog->findChild<QCheckBox*>("MatchCase"), Qt::LeftButton);
    QVERIFY(replace->isEnabled());
    QTest::mouseClick(replace, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !m_window->blockText()->dialog(); }));

    // In memory and unsaved, as after a Put; the editor's ticket follows.
    QVERIFY(m_window->ticketBlockChanged());
    QVERIFY2(m_window->editor()->Text().startsWith(QStringLiteral("Adult÷6.00")),
             qPrintable(m_window->editor()->Text()));
    QVERIFY(!m_window->ticketChanged());
    QCOMPARE(savedBlock("Replaced.K4B"), fileOf(priceBlock("6.00")));

    // One Undo takes the whole replacement back.
    m_window->activateWindow(); // as the window manager gives it back when a dialog closes
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTest::keyClick(m_window.get(), Qt::Key_H, Qt::ControlModifier);
    dialog = openDialog();
    QVERIFY(dialog);
    QTest::keyClicks(dialog->findChild<QLineEdit*>("FindText"), "Child");
    QTest::keyClicks(dialog->findChild<QLineEdit*>("ReplacementText"), "Kid");
    QTest::keyClick(dialog->findChild<QLineEdit*>("ReplacementText"), Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return !m_window->blockText()->dialog(); }));
    QCOMPARE(child<QAction>("UndoBlockText")->text(), QStringLiteral("&Undo Replace in All Tickets"));
    m_window->activateWindow(); // as the window manager gives it back when a dialog closes
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    useFileMenu(Qt::Key_U);
    // Back to the block as it was saved after the first replacement.
    QVERIFY(!m_window->ticketBlockChanged());
    QCOMPARE(savedBlock("Undone.K4B"), fileOf(priceBlock("6.00")));
    QVERIFY(!child<QAction>("UndoBlockText")->isEnabled());
}

void BlockTextWindowTest::mergeTableIntoBlockWithUndo()
{
    const QString kept = blocktest::ticketHex(300, words("keep"));
    const QString original = blocktest::blockOf(kept);
    WriteFile(path("Sites.K4B"), fileOf(original));
    start(path("Sites.K4B"), Shown::Active);
    // The template in the editor: a ticket file opened as a user opens one.
    m_dialogs->files = {QStringLiteral(TEXT_FIXTURES "/price-template.K4T")};
    m_window->LoadTicket();
    QVERIFY(m_window->editor()->Text().startsWith(QStringLiteral("{site}¬")));

    useFileMenu(Qt::Key_M);
    QDialog* dialog = openDialog();
    QVERIFY(dialog);
    m_dialogs->files = {QStringLiteral(TEXT_FIXTURES "/excel-semicolon.csv")};
    QTest::mouseClick(dialog->findChild<QPushButton*>("BrowseTable"), Qt::LeftButton);
    QCOMPARE(m_dialogs->asked.last().file.filterPattern, QStringLiteral("*.csv"));
    auto* preview = dialog->findChild<QTreeWidget*>("ChangePreview");
    QVERIFY(preview->topLevelItemCount() >= 2);
    QCOMPARE(preview->topLevelItem(0)->text(0), QStringLiteral("250"));
    // In the editor's notation, as diff shows lines: "é" is the code token A233 and its separator.
    QCOMPARE(preview->topLevelItem(0)->text(2), QStringLiteral("CafA233  Nord"));
    QCOMPARE(m_window->blockImage(), original);
    QTest::mouseClick(dialog->findChild<QPushButton*>("MergeButton"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !m_window->blockText()->dialog(); }));

    const auto ticket = [](int number, const QString& site, const QString& price) {
        return blocktest::ticketHex(number, words(site + u'\n' + price + QStringLiteral(" EUR")) + "2007");
    };
    QVERIFY(m_window->ticketBlockChanged());
    QCOMPARE(m_window->ticketCount(), 3);
    QCOMPARE(savedBlock("Merged.K4B"),
             fileOf(blocktest::blockOf(
                 ticket(251, "Gare Süd", "4,20") + ticket(250, "Café Nord", "5,50") + kept, {250, 0, 0, 0})));
    m_window->activateWindow(); // as the window manager gives it back when a dialog closes
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    useFileMenu(Qt::Key_U);
    QCOMPARE(m_window->ticketCount(), 1);
    // Saved after the merge: the block without its rows is not the file's.
    QVERIFY(m_window->ticketBlockChanged());
    QCOMPARE(savedBlock("Unmerged.K4B"), fileOf(original));
}

void BlockTextWindowTest::replaceNeedsABlock()
{
    start(QString(), Shown::Active);
    m_dialogs->answers = {QMessageBox::Ok};
    QTest::keyClick(m_window.get(), Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(m_dialogs->asked.size(), 1);
    QVERIFY(m_dialogs->asked.last().text.contains(QLatin1String("There is no ticket block")));
    QVERIFY(!m_window->blockText()->dialog());
}

QTEST_MAIN(BlockTextWindowTest)
#include "tst_BlockText.moc"
