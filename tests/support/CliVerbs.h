#pragma once
#include "ProgramRun.h"

#include <QRegularExpression>
#include <QStringList>

// The verbs that quillet-cli's --help lists, in its order: the program's own table, which the
// tests follow rather than keep a list of their own. Empty when the program gives no help.
inline QStringList CliVerbs(const QString& cli)
{
    const ProgramRun run = RunProgram(cli, {QStringLiteral("--help")});
    QStringList verbs;
    static const QRegularExpression verbLine(QStringLiteral("^  ([a-z]+)( |$)"));
    bool listing = false;
    for (const QString& line : run.outText().split(u'\n')) {
        if (line == QLatin1String("Verbs:"))
            listing = true;
        else if (listing && line.isEmpty())
            break;
        else if (const QRegularExpressionMatch m = verbLine.match(line); listing && m.hasMatch())
            verbs << m.captured(1);
    }
    return verbs;
}
