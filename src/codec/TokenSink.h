#pragma once
#include "codec/Colours.h"
#include "codec/TextRun.h"

#include <QString>

// The token inserters. Everything that writes ticket notation into an editor does it through
// these, so that the rendering, the editor's key handling and the insertion commands all
// produce exactly the same text and colours.
class TokenSink {
public:
    virtual ~TokenSink() = default;

    // Colour and bold/italic/underline/strikethrough ("B", "I", "U", "S") of the selection, or
    // of the next typed text when nothing is selected.
    virtual void SetTypingFormat(Rgb colour, const QString& styleLetters) = 0;
    // Replaces the selection (or inserts at the caret) with the text in the typing format.
    virtual void InsertText(const QString& text) = 0;
    // Empties the whole text.
    virtual void ClearText() = 0;
    virtual bool TextIsEmpty() const = 0;
    virtual bool TextEndsWithLineBreak() const = 0;

    void InsertPlainText(const QString& text);
    void InsertSeparator(const QString& text);
    void InsertAsciiToken(int number);
    void InsertAsciiToken(const QString& number);
    void InsertControlToken(int number);
    void InsertControlToken(const QString& number);
    void InsertPrintToken(int number);
    void InsertPrintToken(const QString& number);
};

// A sink that builds a run list: rendering without a widget.
class RunBuilder : public TokenSink {
public:
    void SetTypingFormat(Rgb colour, const QString& styleLetters) override;
    void InsertText(const QString& text) override;
    void ClearText() override { m_runs.clear(); }
    bool TextIsEmpty() const override { return m_runs.isEmpty(); }
    bool TextEndsWithLineBreak() const override;

    const RunList& runs() const { return m_runs; }

private:
    RunList m_runs;
    TextRun m_format;
};
