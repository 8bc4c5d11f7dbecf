/*
 * Computes a checksum of hex text and prints a rendered ticket, either as text for a reader or as
 * tab-separated lines for scripts. Arguments are checked before any work is done, and a failure's
 * exit status goes straight back to the caller. Both ways of printing first join neighbouring runs
 * of one colour, and diff borrows the text printing and the colour decision.
 */
#include "cli/Cli.h"

#include "block/BlockFile.h"
#include "codec/CodeWords.h"
#include "codec/Colours.h"
#include "codec/Render.h"

namespace {

QString colourName(Rgb colour)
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
    // A colour without a name is padded to six digits: 0xa0ff becomes #00A0FF.
    return QStringLiteral("#%1").arg(colour, 6, 16, QLatin1Char('0')).toUpper();
}

// One run per stretch of one colour: style makes no difference to what a script reads.
RunList byColour(const RunList& runs)
{
    // Empty runs are dropped and do not break a stretch: "a" in red, nothing in blue and "b" in
    // red give one red "ab". A joined run keeps the style of its first part.
    RunList merged;
    for (const TextRun& r : runs) {
        if (!merged.isEmpty() && merged.last().colour == r.colour)
            merged.last().text += r.text;
        else if (!r.text.isEmpty())
            merged.append(r);
    }
    return merged;
}

// Keeps each run on one line and its tabs apart from the column separator. The backslash is
// doubled, so that a backslash followed by n in the ticket differs from an escaped line feed.
QString escapedForScripts(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        default:
            out += c;
        }
    }
    return out;
}

void printRuns(const RunList& runs)
{
    for (const TextRun& r : byColour(runs))
        Cli::out() << colourName(r.colour) << '\t' << escapedForScripts(r.text) << '\n';
}

// Plain text keeps the terminal's own foreground, so black text stays readable on a dark
// background; the tokens and comments get their editor colours.
QString colourEscape(Rgb colour)
{
    if (colour == PlainColour)
        return QStringLiteral("\x1b[39m");
    // Splits the colour into red, green and blue in decimal: 0x0080FF gives 0;128;255.
    return QStringLiteral("\x1b[38;2;%1;%2;%3m")
        .arg(colour >> 16)
        .arg((colour >> 8) & 0xFF)
        .arg(colour & 0xFF);
}

void printText(const RunList& runs, bool colour)
{
    QString text;
    for (const TextRun& r : byColour(runs)) {
        if (colour)
            text += colourEscape(r.colour);
        text += QString(r.text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    }
    // Ends the last run's colour, which would otherwise carry over to whatever the terminal shows
    // next.
    if (colour && !runs.isEmpty())
        text += QLatin1String("\x1b[0m");
    if (!text.isEmpty() && !text.endsWith(u'\n'))
        text += u'\n';
    Cli::out() << text;
}

// Whatever is neither "always" nor "never" is treated as "auto", so callers must refuse other
// words first. "always" wins even in a pipe or with NO_COLOR set, and an empty NO_COLOR counts as
// not set.
bool wantColour(const QString& choice)
{
    if (choice == QLatin1String("always"))
        return true;
    if (choice == QLatin1String("never"))
        return false;
    // A dumb terminal shows escape codes as text.
    return Cli::stdoutIsTerminal() && qEnvironmentVariableIsEmpty("NO_COLOR") &&
           qgetenv("TERM") != QByteArrayLiteral("dumb");
}

} // namespace

int verbCrc(const QCommandLineParser&, const QStringList& args)
{
    if (args.size() != 1)
        return Cli::usage(QStringLiteral("crc takes one hex text"));
    const QString& text = args.first();
    // Stops at the first character that is not a hex digit and counts from 1: "12G4" is refused
    // for 'G' at character 3.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!IsHexDigit(text[i]))
            return Cli::fail(QStringLiteral("not a hex text: '%1' at character %2").arg(text[i]).arg(i + 1));
    Cli::out() << Crc16OfHex(text) << '\n';
    return 0;
}
[[maybe_unused]] const bool crcRegistered = Cli::RegisterVerbBody("crc", verbCrc);

int verbShow(const QCommandLineParser& options, const QStringList& args)
{
    const QString colourChoice = options.value(QStringLiteral("color"));
    if (colourChoice != QLatin1String("auto") && colourChoice != QLatin1String("always") &&
        colourChoice != QLatin1String("never"))
        return Cli::usage(QStringLiteral("--color takes auto, always or never, not '%1'").arg(colourChoice));
    if (args.size() != 2)
        return Cli::usage(QStringLiteral("show takes a block file and a ticket number"));
    RunList runs;
    // The status is passed on as it is, and nothing has been printed on standard output here by
    // then. With --runs the colour choice has no effect, though a wrong word for it has already
    // been refused above.
    if (const int status =
            RenderTicketOfBlock(args[0], args[1], options.value(QStringLiteral("codes")), &runs);
        status != 0)
        return status;
    if (options.isSet(QStringLiteral("runs")))
        printRuns(runs);
    else
        printText(runs, wantColour(colourChoice));
    return 0;
}
[[maybe_unused]] const bool showRegistered = Cli::RegisterVerbBody("show", verbShow);

// Shared with the verbs that print editor text (diff).
void Cli::printEditorText(const RunList& runs, bool colour)
{
    printText(runs, colour);
}
bool Cli::wantsColour(const QString& choice)
{
    return wantColour(choice);
}
