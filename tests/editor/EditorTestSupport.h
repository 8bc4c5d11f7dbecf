#pragma once
#include "editor/RichTextBox.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

// Compact notation for editor content in test tables: each run is a colour letter and its text
// in braces, line breaks written as "⏎". p plain, g separator green, a ASCII magenta,
// c control red, b print blue, ? any other colour. Example: p{Hi¬⏎}c{C007}g{ CUT}p{⏎}.
namespace EditorTest {

inline QChar letterOf(Rgb colour)
{
    switch (colour) {
    case PlainColour:
        return u'p';
    case SeparatorColour:
        return u'g';
    case AsciiTokenColour:
        return u'a';
    case ControlTokenColour:
        return u'c';
    case PrintTokenColour:
        return u'b';
    default:
        return u'?';
    }
}

inline Rgb colourOf(QChar letter)
{
    switch (letter.unicode()) {
    case u'g':
        return SeparatorColour;
    case u'a':
        return AsciiTokenColour;
    case u'c':
        return ControlTokenColour;
    case u'b':
        return PrintTokenColour;
    default:
        return PlainColour;
    }
}

// Colours only: runs that differ in other attributes but share a colour are joined.
inline QString notation(const RunList& runs)
{
    QString out;
    QChar last;
    for (const TextRun& run : runs) {
        const QChar letter = letterOf(run.colour);
        QString text = run.text;
        text.replace(QLatin1String("\r\n"), QStringLiteral("⏎"));
        if (letter == last && out.endsWith(u'}')) {
            out.chop(1);
        } else {
            out += letter;
            out += u'{';
        }
        out += text + u'}';
        last = letter;
    }
    return out;
}

inline RunList parseNotation(const QString& text)
{
    RunList runs;
    for (qsizetype i = 0; i + 1 < text.size();) {
        const qsizetype close = text.indexOf(u'}', i + 2);
        TextRun run;
        run.colour = colourOf(text.at(i));
        run.text = text.mid(i + 2, close - i - 2);
        run.text.replace(QStringLiteral("⏎"), QLatin1String("\r\n"));
        appendRun(runs, run);
        i = close + 1;
    }
    return runs;
}

// Each test's answers belong to it: cleanup() calls forgetAnswers() so that an answer left
// waiting by one test never acts on another test's dialog.
inline int& answerGeneration()
{
    static int generation = 0;
    return generation;
}
inline void forgetAnswers()
{
    ++answerGeneration();
}

// Acts on the next modal dialog once it is showing (the caller then runs the command that
// opens it with exec()). A dialog nobody answers within two seconds is cancelled, so that a
// failing test ends instead of hanging.
inline void whenModalShows(std::function<void(QDialog*)> act, int triesLeft = 400)
{
    const int generation = answerGeneration();
    QTimer::singleShot(5, [act, triesLeft, generation] {
        if (generation != answerGeneration())
            return;
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible())
            act(dialog);
        else if (triesLeft > 0)
            whenModalShows(act, triesLeft - 1);
    });
}

inline QString fixtures()
{
    return QStringLiteral(EDITOR_FIXTURES);
}

} // namespace EditorTest
