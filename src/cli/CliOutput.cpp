/*
 * Passes everything for standard output through one text stream onto one device, which remembers
 * the first errno. The stream buffers, so a refusal shows only after a flush, and each function
 * here flushes before it looks at the error. The device's two flags then tell finish whether the
 * message has been given and whether the failure counts.
 */
#include "cli/Cli.h"

#include <QIODevice>

#include <cerrno>
#include <cstring>
#include <unistd.h>

// quillet-cli's standard output: one writer that checks every write, so that output the system
// refused (a full disk, a closed terminal) is an error, not a success.
namespace {
class StandardOutput : public QIODevice {
public:
    StandardOutput() { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    int error = 0; // the first write's failure, errno
    bool reported = false;
    bool onlyWarned = false; // the failure was a summary's, said as a warning

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        if (error)
            return -1;
        qint64 done = 0;
        while (done < length) {
            const ssize_t n = ::write(STDOUT_FILENO, data + done, size_t(length - done));
            if (n < 0 && errno == EINTR)
                continue;
            // A short write is no failure: 5 bytes taken of 8 leave 3 for the next turn. A write
            // of nothing sets no errno, so it is recorded as a full disk.
            if (n <= 0) {
                error = n < 0 ? errno : ENOSPC;
                return -1;
            }
            done += n;
        }
        return length;
    }
};

StandardOutput& device()
{
    static StandardOutput output;
    return output;
}

QString failureText()
{
    return QStringLiteral("Cannot write standard output: %1")
        .arg(QString::fromLocal8Bit(std::strerror(device().error)));
}
} // namespace

namespace Cli {
QTextStream& out()
{
    // The device is constructed before the stream and so destroyed after it: the stream's last
    // flush at exit still finds it.
    static QTextStream s(&device());
    return s;
}

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

bool writeOut(const QByteArray& bytes, QString* error)
{
    out().flush();
    if (!device().error)
        device().write(bytes);
    if (!device().error)
        return true;
    device().reported = true;
    if (error)
        *error = failureText();
    return false;
}

bool outputFailed()
{
    out().flush();
    return device().error != 0;
}

void summarise(const QString& text, const QString& done)
{
    // Flushes the verb's earlier output first, so that its failure is not mistaken for the
    // summary's and reduced to a warning.
    const bool failedBefore = outputFailed();
    out() << text;
    if (failedBefore || !outputFailed())
        return;
    device().reported = true;
    device().onlyWarned = true;
    warn(failureText() + QStringLiteral("; ") + done);
}

int finish(int status)
{
    if (!outputFailed() || device().onlyWarned)
        return status;
    if (!device().reported) {
        device().reported = true;
        err() << "quillet-cli: " << failureText() << "\n";
        err().flush();
    }
    return status ? status : 1;
}
} // namespace Cli
