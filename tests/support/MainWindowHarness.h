#pragma once
// The main window as the shell's tests start and stop it: settings in a folder of the test
// program's own, dialogs that answer from a script, and a close that answers No to the
// questions about unsaved work. A test class derives from it beside QObject.
#include "ScriptedDialogs.h"
#include "TestSettings.h"
#include "shell/MainWindow.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class MainWindowHarness {
protected:
    enum class Shown {
        Plainly,  // show()
        Exposed,  // shown and on the screen
        Active,   // shown and active, for keys and drops
        AsStored, // as the settings place it: normal, minimised or maximised
    };

    // initTestCase: the settings live under the test's name in a folder of its own.
    void keepSettings(const QString& testName) { KeepSettingsIn(m_settingsDir.path(), testName); }
    // init: no settings, and fresh scripted dialogs.
    void startAfresh()
    {
        QSettings().clear();
        m_dialogs = std::make_unique<ScriptedDialogs>();
    }
    // cleanup: the window closes as a user closes it, saying No to saving.
    void finish()
    {
        if (!m_dialogs)
            m_dialogs = std::make_unique<ScriptedDialogs>();
        m_dialogs->answers = {QMessageBox::No, QMessageBox::No};
        stop();
        m_dialogs.reset();
    }

    // Starts the window as the program does, with the command line given.
    MainWindow& start(const QString& commandLine = QString(), Shown shown = Shown::Plainly)
    {
        m_window = std::make_unique<MainWindow>();
        m_window->Form_Load(commandLine);
        switch (shown) {
        case Shown::Plainly:
            m_window->show();
            break;
        case Shown::Exposed:
            m_window->show();
            if (!QTest::qWaitForWindowExposed(m_window.get()))
                qWarning("the window was not shown");
            break;
        case Shown::Active:
            m_window->show();
            m_window->activateWindow();
            if (!QTest::qWaitForWindowActive(m_window.get()))
                qWarning("the window did not become active");
            break;
        case Shown::AsStored:
            m_window->showAsStored();
            break;
        }
        return *m_window;
    }
    void stop()
    {
        if (m_window)
            m_window->close();
        m_window.reset();
    }
    template <typename T> T* child(const char* name) { return m_window->findChild<T*>(QLatin1String(name)); }

    QTemporaryDir m_settingsDir;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_window;
};
