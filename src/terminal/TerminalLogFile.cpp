#include "terminal/TerminalLogFile.h"

TerminalLogFile::TerminalLogFile(QObject* parent) : QObject(parent) {}

TerminalLogFile::~TerminalLogFile()
{
    m_file.close();
}

bool TerminalLogFile::start(const QString& path)
{
    m_file.close();
    m_file.setFileName(path);
    // Unbuffered: every write reaches the file at once, so nothing shown is missing from it.
    return m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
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
