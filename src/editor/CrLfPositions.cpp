#include "editor/CrLfPositions.h"

#include <QTextBlock>
#include <QTextDocument>

namespace {
// Where a block starts in CR LF units: every separator before it counts twice.
int crlfStart(const QTextBlock& block)
{
    return block.position() + block.blockNumber();
}

// The last block whose CR LF start is at or before the position; blocks are found by number in
// logarithmic time, so this stays cheap for long texts.
QTextBlock blockAtCrLf(const QTextDocument& doc, int crlfPos)
{
    int low = 0;
    int high = doc.blockCount() - 1;
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        if (crlfStart(doc.findBlockByNumber(mid)) <= crlfPos)
            low = mid;
        else
            high = mid - 1;
    }
    return doc.findBlockByNumber(low);
}
} // namespace

namespace CrLfPositions {

int fromDocument(const QTextDocument& doc, int docPos)
{
    const QTextBlock block = doc.findBlock(docPos);
    if (!block.isValid())
        return length(doc);
    return docPos + block.blockNumber();
}

int toDocument(const QTextDocument& doc, int crlfPos)
{
    if (crlfPos <= 0)
        return 0;
    const QTextBlock block = blockAtCrLf(doc, crlfPos);
    const int offset = crlfPos - crlfStart(block);
    const int textLength = block.length() - 1;
    return block.position() + qMin(offset, textLength);
}

int length(const QTextDocument& doc)
{
    const QTextBlock last = doc.lastBlock();
    return crlfStart(last) + last.length() - 1;
}

QChar charAt(const QTextDocument& doc, int crlfIndex)
{
    if (crlfIndex < 0 || crlfIndex >= length(doc))
        return QChar();
    const QTextBlock block = blockAtCrLf(doc, crlfIndex);
    const int offset = crlfIndex - crlfStart(block);
    const int textLength = block.length() - 1;
    if (offset < textLength)
        return doc.characterAt(block.position() + offset);
    return offset == textLength ? QChar(u'\r') : QChar(u'\n');
}

} // namespace CrLfPositions
