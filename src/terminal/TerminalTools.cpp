// The terminal's tools: hex view, timestamps, a log file, reconnecting after a replug and
// sending a file, and the send line's choices, with their settings in the group "Terminal".
#include "terminal/SendLine.h"
#include "terminal/Terminal.h"
#include "terminal/TerminalEdit.h"
#include "terminal/TerminalView.h"

#include "ui/Dialogs.h"
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QProgressBar>
#include <QSettings>
#include <QToolButton>

namespace {
const QString LogToFileKey = QStringLiteral("Terminal/LogToFile");
const QString LogFileKey = QStringLiteral("Terminal/LogFile");
const QString SendFolderKey = QStringLiteral("Terminal/SendFolder");
const QString ScrollbackKey = QStringLiteral("Terminal/Scrollback");
const QString SendAsKey = QStringLiteral("Terminal/SendAs");
const QString LineEndKey = QStringLiteral("Terminal/LineEnd");
// A constant because the caption changes while a file goes out, and sendFinished has to put this
// one back.
const QString SendFileText = QStringLiteral("Send &File...");
} // namespace

std::span<const Terminal::Toggle> Terminal::toggles()
{
    // One row drives a menu entry, its stored setting and its default. The table must be static:
    // the handlers in createTools keep references to its rows, and toggleAction works out an index
    // from a row's address.
    static const Toggle all[] = {
        {"&Hex View", "Terminal/HexView", false, &Terminal::setHexView, &Terminal::isHexView},
        {"Time&stamps", "Terminal/Timestamps", false, &Terminal::setTimestamps, &Terminal::hasTimestamps},
        {"&Reconnect after Replug", "Terminal/Reconnect", true, &Terminal::setReconnect,
         &Terminal::reconnects},
    };
    return all;
}

QAction* Terminal::toggleAction(const Toggle& toggle) const
{
    // The row's distance from the table's start is its action's index, so the third row gives 2.
    // The argument must therefore be a row of the table itself, not a copy, and createTools must
    // have filled m_toggleActions in the same order.
    return m_toggleActions.at(std::size_t(&toggle - toggles().data()));
}

QAction* Terminal::toggleAction(void (Terminal::*switchTo)(bool on)) const
{
    for (const Toggle& toggle : toggles())
        if (toggle.switchTo == switchTo)
            return toggleAction(toggle);
    return nullptr;
}

void Terminal::createTools()
{
    m_toolsMenu = new QMenu(this);
    for (const Toggle& toggle : toggles()) {
        QAction* action = m_toolsMenu->addAction(QString::fromLatin1(toggle.caption));
        action->setCheckable(true);
        // Set before toggled is connected, so building the menu writes no settings; the default is
        // therefore applied by the direct call that follows.
        action->setChecked(toggle.byDefault);
        (this->*toggle.switchTo)(toggle.byDefault);
        m_toggleActions.push_back(action);
        connect(action, &QAction::toggled, this, [this, &toggle](bool on) {
            QSettings().setValue(QLatin1String(toggle.key), on);
            (this->*toggle.switchTo)(on);
        });
    }
    // Log to File asks for its file, so it is no toggle; it stands before Reconnect after Replug.
    m_logAction = new QAction(QStringLiteral("&Log to File..."), m_toolsMenu);
    m_logAction->setCheckable(true);
    m_toolsMenu->insertAction(reconnectAction(), m_logAction);
    m_toolsMenu->addSeparator();
    m_sendAction = m_toolsMenu->addAction(SendFileText);
    // Connected to triggered, not toggled: setChecked in startLogging, stopLogging and logFailed
    // then only moves the check mark and does not open the file dialog again.
    connect(m_logAction, &QAction::triggered, this, &Terminal::LogToFile);
    connect(m_sendAction, &QAction::triggered, this, &Terminal::SendFile);

    m_tools = new QToolButton(this);
    m_tools->setObjectName(QStringLiteral("Tools"));
    m_tools->setText(QStringLiteral("&Tools"));
    m_tools->setMenu(m_toolsMenu);
    m_tools->setPopupMode(QToolButton::InstantPopup);
    m_sendProgress = new QProgressBar(this);
    m_sendProgress->setObjectName(QStringLiteral("SendProgress"));
    m_sendProgress->setAccessibleName(QStringLiteral("Progress of the file being sent"));
    m_sendProgress->setRange(0, 100);
    m_sendProgress->hide();

    m_log->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_log, &QWidget::customContextMenuRequested, this, &Terminal::showLogMenu);

    connect(&m_sender, &FileSender::started, this, [this](qint64 total) {
        m_sendProgress->setValue(0);
        // A bar less than 40 pixels wide when sending starts stays hidden; the caption and the
        // note still tell that a file is going out.
        m_sendProgress->setVisible(m_sendProgress->width() >= 40);
        m_sendAction->setText(QStringLiteral("Stop &Sending (Esc)"));
        m_view->appendNote(
            QStringLiteral("Sending %1 (%2 bytes); Esc stops it").arg(m_sender.fileName()).arg(total));
    });
    connect(&m_sender, &FileSender::progress, m_sendProgress, &QProgressBar::setValue);
    connect(&m_sender, &FileSender::finished, this, &Terminal::sendFinished);
}

void Terminal::loadToolSettings()
{
    const QSettings settings;
    bool ok = false;
    const qint64 scrollback = settings.value(ScrollbackKey).toLongLong(&ok);
    // An unset or unreadable value, zero and negative numbers all give the default. A positive
    // number that is too small is raised to the minimum by setScrollback.
    m_view->setScrollback(ok && scrollback > 0 ? scrollback : TerminalView::DefaultScrollback);
    // Needs the actions from createTools. Only a value that differs from the action's state emits
    // toggled and so reaches the setter; for the others the default applied in createTools already
    // holds.
    for (const Toggle& toggle : toggles())
        toggleAction(toggle)->setChecked(
            settings.value(QLatin1String(toggle.key), toggle.byDefault).toBool());
    m_sendLine->setMode(SendModeFromName(settings.value(SendAsKey).toString()).value_or(SendMode::Text));
    m_sendLine->setLineEnd(LineEndFromName(settings.value(LineEndKey).toString()).value_or(LineEnd::Cr));
    // Connected after the stored choices are set, so restoring them does not write them back. A
    // second call of this method would connect the handlers twice.
    connect(m_sendLine, &SendLine::modeChanged, this,
            [](SendMode mode) { QSettings().setValue(SendAsKey, SendModeName(mode)); });
    connect(m_sendLine, &SendLine::lineEndChanged, this,
            [](LineEnd end) { QSettings().setValue(LineEndKey, LineEndName(end)); });
    const QString logFile = settings.value(LogFileKey).toString();
    // A failure here gives a note instead of a dialog and leaves the setting on, so the next load
    // tries the same file again.
    if (settings.value(LogToFileKey, false).toBool() && !logFile.isEmpty() && !startLogging(logFile))
        m_view->appendNote(
            QStringLiteral("Cannot go on logging to %1: %2").arg(logFile, m_logFile.errorString()));
}

void Terminal::showLogMenu(const QPoint& position)
{
    QMenu* menu = m_log->createStandardContextMenu();
    menu->addSeparator();
    // The actions still belong to m_toolsMenu, so deleting this menu after exec leaves them alive,
    // and both menus show the same check marks.
    menu->addActions(m_toolsMenu->actions());
    menu->exec(m_log->viewport()->mapToGlobal(position));
    delete menu;
}

void Terminal::setHexView(bool on)
{
    m_view->setHex(on);
}

void Terminal::setTimestamps(bool on)
{
    m_view->setTimestamps(on);
}

bool Terminal::isHexView() const
{
    return m_view->hex();
}

bool Terminal::hasTimestamps() const
{
    return m_view->timestamps();
}

void Terminal::setReconnect(bool on)
{
    m_reconnect = on;
    // The watch runs only for a visible window without an open port. Switched on at any other
    // time, this just records the choice in m_reconnect; switching off stops the watch at once.
    if (on && isVisible() && !m_port.isOpen())
        m_watch.start();
    else if (!on)
        m_watch.stop();
}

void Terminal::LogToFile(bool on)
{
    QSettings settings;
    if (!on) {
        stopLogging(QStringLiteral("Logging to %1 stopped").arg(m_logFile.fileName()));
        // Only the switch is cleared. The file's path stays stored, so the next dialog proposes
        // the same folder and name.
        settings.setValue(LogToFileKey, false);
        return;
    }
    const QFileInfo last(settings.value(LogFileKey).toString());
    FileDialogRequest request;
    request.folder = last.fileName().isEmpty() ? QDir::homePath() : last.absolutePath();
    request.fileName = last.fileName();
    request.defaultSuffix = QStringLiteral("log");
    request.filterDescription = QStringLiteral("All Files");
    request.filterPattern = QStringLiteral("*");
    const std::optional<QString> path = dialogs().saveFile(this, request);
    std::optional<TerminalLogFile::Opening> opening;
    if (path)
        opening = askLogOpening(*path);
    // An opening exists only when a path does, so both can be dereferenced after the first test.
    // Cancelling the file dialog or the question ends here without an error box, but the click has
    // already checked the action, so it is unchecked in every case.
    if (!opening || !startLogging(*path, *opening)) {
        if (opening)
            dialogs().ask(
                this, QStringLiteral("Error"),
                QStringLiteral("Cannot write the log file %1: %2.").arg(*path, m_logFile.errorString()),
                QMessageBox::Critical, QMessageBox::Ok);
        m_logAction->setChecked(false);
        return;
    }
    // Stored only once the log is running, so a file that could not be opened does not replace the
    // last good one.
    settings.setValue(LogFileKey, *path);
    settings.setValue(LogToFileKey, true);
}

// A file that is there already is asked about, as every save asks: the session goes to its
// end, or replaces it. Nothing when the user cancels. What is no file at all is left for
// the log file to refuse, without a question.
std::optional<TerminalLogFile::Opening> Terminal::askLogOpening(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return TerminalLogFile::Opening::Append;
    switch (dialogs().ask(this, QStringLiteral("Existing File"),
                          u'"' + info.fileName() +
                              QStringLiteral("\" exists.\r\n\r\nYes adds this session to its end, No "
                                             "replaces it."),
                          QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return TerminalLogFile::Opening::Append;
    case QMessageBox::No:
        return TerminalLogFile::Opening::Replace;
    default:
        return std::nullopt;
    }
}

bool Terminal::startLogging(const QString& path, TerminalLogFile::Opening opening)
{
    // start() closes the current log before it tries the new path, so after a failure nothing is
    // being logged and the action must be unchecked. The settings are left to the callers.
    if (!m_logFile.start(path, opening)) {
        m_logAction->setChecked(false);
        return false;
    }
    // Needed when loadToolSettings resumes a log, as no click has checked the action then.
    m_logAction->setChecked(true);
    m_view->appendNote(QStringLiteral("Logging to %1").arg(path));
    return true;
}

void Terminal::stopLogging(const QString& why)
{
    // Without this, switching off when no log is open would add a note about a stop that did not
    // happen.
    if (!m_logFile.isLogging())
        return;
    m_logFile.stop();
    m_logAction->setChecked(false);
    m_view->appendNote(why);
}

void Terminal::logFailed(const QString& reason)
{
    // TerminalLogFile::write closes the file before it emits failed, so stopLogging would return
    // at its first test and say nothing. The name outlives the close and can still go into the
    // note. Clearing the setting keeps the next load from resuming this log.
    m_logAction->setChecked(false);
    m_view->appendNote(QStringLiteral("Logging to %1 stopped, the file could not be written: %2")
                           .arg(m_logFile.fileName(), reason));
    QSettings().setValue(LogToFileKey, false);
}

void Terminal::SendFile()
{
    // The same menu action starts and stops: while a file is going out, choosing it ends the
    // sending and opens no dialog.
    if (isSending()) {
        m_sender.stop();
        return;
    }
    LinkStream* port = m_port.session();
    if (!port) {
        dialogs().ask(this, QStringLiteral("Error"),
                      QStringLiteral("The terminal is not connected; there is no line to send a file on."),
                      QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    QSettings settings;
    FileDialogRequest request;
    request.folder = settings.value(SendFolderKey, QDir::homePath()).toString();
    request.filterDescription = QStringLiteral("All Files");
    request.filterPattern = QStringLiteral("*");
    const std::optional<QString> path = dialogs().openFile(this, request);
    if (!path)
        return;
    // The dialog ran its own event loop: the port may have gone meanwhile.
    port = m_port.session();
    QString error;
    if (!port) {
        error = QStringLiteral("The terminal is not connected; there is no line to send a file on.");
    } else if (m_sender.start(*path, port, m_port.lineSettings().charactersPerSecond(), &error)) {
        // The folder is remembered only when sending has begun. Success returns here, so the box
        // at the end is reached only with a reason in error: the lost port, or what m_sender.start
        // reported.
        settings.setValue(SendFolderKey, QFileInfo(*path).absolutePath());
        return;
    }
    dialogs().ask(this, QStringLiteral("Error"), error, QMessageBox::Critical, QMessageBox::Ok);
}

void Terminal::sendFinished(const QString& note)
{
    // Undoes what the handler of FileSender::started set up, the bar and the stop caption, before
    // the note tells how the sending ended.
    m_sendProgress->hide();
    m_sendAction->setText(SendFileText);
    m_view->appendNote(note);
}
