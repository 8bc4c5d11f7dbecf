/*
 * Cuts a block out of a stream that arrives in arbitrary pieces. The image and two flags persist
 * between calls, so a block may span batches; once complete, later batches change nothing.
 */
#include "link/UploadCollector.h"

#include <algorithm>

UploadCollector::Step UploadCollector::feed(const QByteArray& batch)
{
    Step step;
    qsizetype pos = 0;
    while (pos < batch.size() && !m_complete) {
        const qsizetype colon = batch.indexOf(':', pos);
        if (!m_started && colon < 0)
            break; // noise before the block
        if (!m_started || (colon >= 0 && colon == pos)) {
            m_started = true;
            step.restarted = true;
            m_image = QStringLiteral(":");
            pos = colon + 1;
            continue;
        }
        const qsizetype end = colon < 0 ? batch.size() : colon;
        // With 8000 characters in and 20 more before the next colon, 7 are taken; the block is
        // then complete and that colon restarts nothing.
        const qsizetype take = std::min<qsizetype>(end - pos, BlockWire::ImageLength - m_image.size());
        m_image += QString::fromLatin1(batch.constData() + pos, take);
        pos += take;
        m_complete = m_image.size() == BlockWire::ImageLength;
    }
    step.complete = m_complete;
    return step;
}
