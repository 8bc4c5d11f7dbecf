#include "Render.h"

#include "CodeWords.h"

namespace {
const QString LineBreak = QStringLiteral("\r\n");

// Control and print numbers in at least three digits, so that 7 is "007" and 1234 keeps all
// four (compiling reads every digit back).
QString codeNumberText(int value)
{
    return QString::number(value).rightJustified(3, u'0');
}

void renderCode(int kind, int value, const CodeDescriptionFiles& codes, TokenSink& sink)
{
    if (!sink.TextIsEmpty() && !sink.TextEndsWithLineBreak())
        sink.InsertPlainText(LineBreak);
    const QString number = codeNumberText(value);
    const bool control = kind == KindControlCode;
    if (control)
        sink.InsertControlToken(number);
    else
        sink.InsertPrintToken(number);
    if (const std::optional<QString> comment =
            LookUpCodeComment(control ? codes.controlCodes : codes.printCodes, number))
        sink.InsertSeparator(*comment);
    sink.InsertPlainText(LineBreak);
}

// A character word other than a pending CR.
void renderCharacter(int value, bool* pendingCarriageReturn, TokenSink& sink)
{
    if (value == 13) {
        *pendingCarriageReturn = true;
    } else if (value == 10) {
        if (*pendingCarriageReturn) {
            *pendingCarriageReturn = false;
            sink.InsertPlainText(QStringLiteral("\u00AC\r\n"));
        } else {
            sink.InsertAsciiToken(10);
        }
    } else if (value == 32) {
        sink.InsertPlainText(QStringLiteral("\u00F7"));
    } else if (value >= 33 && value <= 126) {
        sink.InsertPlainText(QString(QChar(char16_t(value))));
    } else {
        sink.InsertAsciiToken(value);
        sink.InsertSeparator(QStringLiteral(" "));
        sink.InsertPlainText(QString());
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

void RenderTicket(const QString& blockImage, int ticketNumber, const CodeDescriptionFiles& codes,
                  TokenSink& sink)
{
    sink.ClearText();
    const int start = FindTicketStart(blockImage, ticketNumber);
    if (start == 0)
        return;
    // A CR waits here until the next word shows whether it begins a line end. It belongs to
    // this rendering alone, so that a ticket never inherits one from the ticket before.
    bool pendingCarriageReturn = false;
    const qsizetype length = blockImage.size();
    for (qsizetype p = start + 4; p <= length; p += 4) {
        const int kind = CodeWordKind(blockImage, int(p));
        const int value = CodeWordValue(blockImage, int(p));
        if (pendingCarriageReturn && !(kind == KindCharacter && value == 10)) {
            pendingCarriageReturn = false;
            sink.InsertAsciiToken(13);
        }
        if (kind == KindTicketEnd)
            return;
        if (kind == KindCharacter)
            renderCharacter(value, &pendingCarriageReturn, sink);
        else if (kind == KindControlCode || kind == KindPrintCode)
            renderCode(kind, value, codes, sink);
    }
    // The image ended inside the ticket: a last CR is still a word of it.
    if (pendingCarriageReturn)
        sink.InsertAsciiToken(13);
}

RunList RenderTicketRuns(const QString& blockImage, int ticketNumber, const CodeDescriptionFiles& codes)
{
    RunBuilder builder;
    RenderTicket(blockImage, ticketNumber, codes, builder);
    return builder.runs();
}
