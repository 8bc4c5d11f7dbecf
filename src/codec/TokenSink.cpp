/*
 * Writes plain text, separators and tokens, a token being a letter followed by its digits. An
 * insertion is two virtual calls, first the typing format and then the text, so a sink supplies
 * just these primitives. RunBuilder keeps the format between the calls and joins text of the same
 * format into one run.
 */
#include "codec/TokenSink.h"

void TokenSink::InsertPlainText(const QString& text)
{
    SetTypingFormat(PlainColour, QString());
    InsertText(text);
}

void TokenSink::InsertSeparator(const QString& text)
{
    SetTypingFormat(SeparatorColour, QString());
    InsertText(text);
}

void TokenSink::InsertAsciiToken(int number)
{
    InsertAsciiToken(QString::number(number));
}
void TokenSink::InsertAsciiToken(const QString& number)
{
    SetTypingFormat(AsciiTokenColour, QString());
    InsertText(u'A' + number);
}

void TokenSink::InsertControlToken(int number)
{
    // Adds no zeros: 7 becomes "C7", while the text overload keeps the digits it is given, so
    // "007" becomes "C007".
    InsertControlToken(QString::number(number));
}
void TokenSink::InsertControlToken(const QString& number)
{
    SetTypingFormat(ControlTokenColour, QString());
    InsertText(u'C' + number);
}

void TokenSink::InsertPrintToken(int number)
{
    InsertPrintToken(QString::number(number));
}
void TokenSink::InsertPrintToken(const QString& number)
{
    SetTypingFormat(PrintTokenColour, QString());
    InsertText(u'P' + number);
}

void RunBuilder::SetTypingFormat(Rgb colour, const QString& styleLetters)
{
    m_format.colour = rgbOnly(colour);
    const bool styled = !styleLetters.isEmpty();
    m_format.bold = styled && styleLetters.contains(u'B');
    m_format.italic = styled && styleLetters.contains(u'I');
    m_format.underline = styled && styleLetters.contains(u'U');
    m_format.strikethrough = styled && styleLetters.contains(u'S');
}

void RunBuilder::InsertText(const QString& text)
{
    // An empty run would make TextIsEmpty() report false.
    if (text.isEmpty())
        return;
    if (!m_runs.isEmpty() && m_runs.last().sameFormat(m_format)) {
        m_runs.last().text += text;
        return;
    }
    // m_format never holds text, so the copy starts as bare format.
    m_runs.append(m_format);
    m_runs.last().text = text;
}

bool RunBuilder::TextEndsWithLineBreak() const
{
    return !m_runs.isEmpty() && m_runs.last().text.endsWith(QLatin1String("\r\n"));
}
