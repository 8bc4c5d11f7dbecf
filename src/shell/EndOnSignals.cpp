#include "shell/EndOnSignals.h"

#include "files/SettingsFile.h"
#include "link/EndingSignals.h"
#include "shell/LinkController.h"
#include "shell/MainWindow.h"

void EndOnSignals(MainWindow& window)
{
    auto* ending = new EndingSignals(&window);
    QObject::connect(ending, &EndingSignals::arrived, &window, [&window](int signal) {
        if (LinkController* link = window.link())
            link->releaseLine();
        // The session's end (SIGTERM, SIGHUP) keeps the window's settings as a close does.
        KeepRunSettings();
        EndingSignals::endAs(signal);
    });
}
