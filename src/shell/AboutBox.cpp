/*
 * Puts the version numbers and two fixed lines together as the about text, and shows it in a
 * message box with an OK button through the dialog seam.
 */
#include "shell/AboutBox.h"

#include "ui/Dialogs.h"

QString AboutText()
{
    // Plain decimal parts: 1.0.2, never 1.00.0002.
    const QString version = QString::number(QUILLET_VERSION_MAJOR) + u'.' +
                            QString::number(QUILLET_VERSION_MINOR) + u'.' +
                            QString::number(QUILLET_VERSION_PATCH);
    // The first CR LF ends the line, the second makes the empty line after it.
    const QString breaks = QStringLiteral("\r\n\r\n");
    return QStringLiteral("QUILLET version ") + version + breaks +
           QStringLiteral("Copyright \u00A9 2026 The Quillet developers") + breaks +
           QStringLiteral("Telephone +1 555 0147 4750 \u2022 https://quillet.example/");
}

void ShowAbout(QWidget* parent)
{
    dialogs().ask(parent, QStringLiteral("Quillet"), AboutText(), QMessageBox::NoIcon, QMessageBox::Ok);
}
