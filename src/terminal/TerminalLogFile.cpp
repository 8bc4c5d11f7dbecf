#include "terminal/TerminalLogFile.h"

#include "files/SafeFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

TerminalLogFile::TerminalLogFile(QObject* parent) : QObject(parent) {}

TerminalLogFile::~TerminalLogFile()
{
    m_file.close();
}

bool TerminalLogFile::start(const QString& path, Opening opening)
{
    m_file.close();
    m_error.clear();
    const auto fail = [this](const QString& why) {
        m_error = why;
        return false;
    };
    // A FIFO would hold the whole program in open() until something reads it, and a device
    // would be written into: only a regular file, or a new one, is a log.
    if (const QString why = NotRegularFileReason(path); !why.isEmpty())
        return fail(why);
    // Opened without waiting, and checked once open, in case the name was swapped meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(errnoText(errno));
    struct stat st;
    QString why;
    if (::fstat(fd, &st) != 0)
        why = errnoText(errno);
    else if (!S_ISREG(st.st_mode))
        why = QStringLiteral("it is not a regular file");
    else if (opening == Opening::Replace && ::ftruncate(fd, 0) != 0)
        why = errnoText(errno);
    if (!why.isEmpty()) {
        ::close(fd);
        return fail(why);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_name = path;
    // Unbuffered: every write reaches the file at once, so nothing shown is missing from it.
    if (!m_file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                     QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(m_file.errorString());
    }
    return true;
}

void TerminalLogFile::stop()
{
    m_file.close();
}

void TerminalLogFile::write(const QByteArray& bytes)
{
    if (!m_file.isOpen() || bytes.isEmpty())
        return;
    if (m_file.write(bytes) == bytes.size() && m_file.flush())
        return;
    const QString reason = m_file.errorString();
    m_file.close();
    emit failed(reason);
}
