#pragma once
#include "codec/Colours.h"
#include "codec/TextRun.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>

Q_DECLARE_METATYPE(TextRun)

namespace codectest {
inline QString colourName(Rgb colour)
{
    switch (colour) {
    case PlainColour:
        return QStringLiteral("plain");
    case SeparatorColour:
        return QStringLiteral("separator");
    case AsciiTokenColour:
        return QStringLiteral("ascii");
    case ControlTokenColour:
        return QStringLiteral("control");
    case PrintTokenColour:
        return QStringLiteral("print");
    }
    return QStringLiteral("#%1").arg(colour, 6, 16, QLatin1Char('0'));
}

// Runs as "colour:text" pieces joined by "|", with CR and LF made visible, so that a failed
// comparison shows where text and colour part.
inline QString describe(const RunList& runs)
{
    QStringList pieces;
    for (const TextRun& r : runs) {
        QString text = r.text;
        text.replace(u'\r', QLatin1String("\\r")).replace(u'\n', QLatin1String("\\n"));
        pieces << colourName(r.colour) + u':' + text;
    }
    return pieces.join(u'|');
}

inline RunList runs(std::initializer_list<std::pair<Rgb, QString>> pieces)
{
    RunList list;
    for (const auto& [colour, text] : pieces) {
        TextRun run;
        run.colour = colour;
        run.text = text;
        list.append(run);
    }
    return list;
}

// A block image as the renderer reads it: ":", the words, the end-of-data marker.
inline QString blockImage(const QString& words)
{
    return u':' + words + QLatin1String("8000");
}

inline QString fixture(const char* name)
{
    return QStringLiteral(CODEC_FIXTURES "/") + QLatin1String(name);
}
} // namespace codectest
