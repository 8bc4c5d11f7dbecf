#pragma once
#include "block/BlockWire.h"

#include <QByteArray>
#include <QString>

// Collects an uploaded block from the batches the port delivers. Nothing counts before the
// first ":"; every ":" starts the block again; the block is complete as soon as 8007
// characters from the colon are in, and whatever follows in that batch is dropped.
class UploadCollector {
public:
    struct Step {
        bool restarted = false; // a colon arrived: the block begins (again) in this batch
        bool complete = false;
    };
    Step feed(const QByteArray& batch);

    bool receiving() const { return m_started; }
    bool complete() const { return m_complete; }
    const QString& image() const { return m_image; }
    // The progress percentage of what is in so far.
    int percent() const { return int((100.0 / BlockWire::ImageLength) * double(m_image.size())); }

private:
    QString m_image;
    bool m_started = false;
    bool m_complete = false;
};
