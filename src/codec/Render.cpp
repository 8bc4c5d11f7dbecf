#include "codec/Render.h"

#include "codec/CodeWords.h"

namespace {
const QString LineBreak = QStringLiteral("\r\n");

// Control and print numbers in at least three digits, so that 7 is "007" and 1234 keeps all
// four (compiling reads every digit back).
QString codeNumberText(int value)
{
    return QString::number(value).rightJustified(3, u'0');
}

// The sink, with plain text gathered: consecutive plain insertions at the caret are one
// insertion of their whole text, so a ticket's characters reach the sink a line at a time
// rather than one by one. Every other call first hands the gathered text on.
class Renderer {
public:
    explicit Renderer(TokenSink& sink) : m_sink(sink) {}
    ~Renderer() { flush(); }

    TokenSink& sink()
    {
        flush();
        return m_sink;
    }
    void plain(QStringView text)
    {
        m_plain += text;
        m_pending = true;
    }
    void plain(char16_t c)
    {
        m_plain += QChar(c);
        m_pending = true;
    }
    // The gathered text counts as inserted (it never holds a lone CR or LF).
    bool textIsEmpty() const { return m_plain.isEmpty() && m_sink.TextIsEmpty(); }
    bool textEndsWithLineBreak() const
    {
        return m_plain.isEmpty() ? m_sink.TextEndsWithLineBreak() : m_plain.endsWith(LineBreak);
    }

private:
    void flush()
    {
        if (!m_pending)
            return;
        m_sink.InsertPlainText(m_plain); // also when empty: it switches the typing colour
        m_plain.clear();
        m_pending = false;
    }

    TokenSink& m_sink;
    QString m_plain;
    bool m_pending = false;
};

void renderCode(int kind, int value, const CodeDescriptionFiles& codes, Renderer& out)
{
    if (!out.textIsEmpty() && !out.textEndsWithLineBreak())
        out.plain(LineBreak);
    const QString number = codeNumberText(value);
    const bool control = kind == KindControlCode;
    if (control)
        out.sink().InsertControlToken(number);
    else
        out.sink().InsertPrintToken(number);
    if (const std::optional<QString> comment =
            LookUpCodeComment(control ? codes.controlCodes : codes.printCodes, number))
        out.sink().InsertSeparator(*comment);
    out.plain(LineBreak);
}

// A character word other than a pending CR.
void renderCharacter(int value, bool* pendingCarriageReturn, Renderer& out)
{
    if (value == 13) {
        *pendingCarriageReturn = true;
    } else if (value == 10) {
        if (*pendingCarriageReturn) {
            *pendingCarriageReturn = false;
            out.plain(u"\u00AC\r\n");
        } else {
            out.sink().InsertAsciiToken(10);
        }
    } else if (value == 32) {
        out.plain(u'\u00F7');
    } else if (value >= 33 && value <= 126) {
        out.plain(char16_t(value));
    } else {
        out.sink().InsertAsciiToken(value);
        out.sink().InsertSeparator(QStringLiteral(" "));
        out.plain(QStringView());
    }
}
} // namespace

int FindTicketStart(const QString& blockImage, int ticketNumber)
{
    const qsizetype length = blockImage.size();
    for (qsizetype p = 2; p <= length; p += 4)
        if (CodeWordKind(blockImage, int(p)) == KindTicketStart &&
            CodeWordValue(blockImage, int(p)) == ticketNumber)
            return int(p);
    return 0;
}

namespace {
void renderFrom(const QString& blockImage, int start, const CodeDescriptionFiles& codes, TokenSink& sink)
{
    sink.ClearText();
    if (start == 0)
        return;
    Renderer out(sink);
    // A CR waits here until the next word shows whether it begins a line end. It belongs to
    // this rendering alone, so that a ticket never inherits one from the ticket before.
    bool pendingCarriageReturn = false;
    const qsizetype length = blockImage.size();
    for (qsizetype p = start + 4; p <= length; p += 4) {
        const int kind = CodeWordKind(blockImage, int(p));
        const int value = CodeWordValue(blockImage, int(p));
        if (pendingCarriageReturn && !(kind == KindCharacter && value == 10)) {
            pendingCarriageReturn = false;
            out.sink().InsertAsciiToken(13);
        }
        if (kind == KindTicketEnd)
            return;
        if (kind == KindCharacter)
            renderCharacter(value, &pendingCarriageReturn, out);
        else if (kind == KindControlCode || kind == KindPrintCode)
            renderCode(kind, value, codes, out);
    }
    // The image ended inside the ticket: a last CR is still a word of it.
    if (pendingCarriageReturn)
        out.sink().InsertAsciiToken(13);
}
} // namespace

void RenderTicket(const QString& blockImage, int ticketNumber, const CodeDescriptionFiles& codes,
                  TokenSink& sink)
{
    renderFrom(blockImage, FindTicketStart(blockImage, ticketNumber), codes, sink);
}

RunList RenderTicketRuns(const QString& blockImage, int ticketNumber, const CodeDescriptionFiles& codes)
{
    RunBuilder builder;
    RenderTicket(blockImage, ticketNumber, codes, builder);
    return builder.runs();
}

RunList RenderTicketRunsAt(const QString& blockImage, int startPosition, const CodeDescriptionFiles& codes)
{
    RunBuilder builder;
    renderFrom(blockImage, startPosition, codes, builder);
    return builder.runs();
}
