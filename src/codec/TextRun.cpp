/*
 * Appending skips empty text and joins equal formats, so a list built only this way has no empty
 * runs.
 */
#include "codec/TextRun.h"

void appendRun(RunList& runs, const TextRun& run)
{
    if (run.text.isEmpty())
        return;
    if (!runs.isEmpty() && runs.last().sameFormat(run))
        runs.last().text += run.text;
    else
        runs.append(run);
}

QString runsText(const RunList& runs)
{
    QString text;
    for (const TextRun& r : runs)
        text += r.text;
    return text;
}
