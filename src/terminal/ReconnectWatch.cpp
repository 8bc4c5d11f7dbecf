#include "ReconnectWatch.h"

#include "SerialLink.h"

#include <QDir>
#include <QFileInfo>

ReconnectWatch::ReconnectWatch(SerialLink& port, QObject* parent) : QObject(parent), m_port(port)
{
    m_timer.setInterval(PollMs);
    connect(&m_timer, &QTimer::timeout, this, &ReconnectWatch::poll);
}

QString ReconnectWatch::stableNameOf(const QString& device)
{
    // by-id links follow the adapter whatever name it gets when plugged in again.
    const QString byIdFolder = QStringLiteral("/dev/serial/by-id");
    if (QFileInfo(device).absolutePath() == byIdFolder)
        return device;
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty())
        return {};
    const QDir byId(byIdFolder);
    for (const QFileInfo& link : byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (link.canonicalFilePath() == target)
            return link.absoluteFilePath();
    return {};
}

void ReconnectWatch::remember()
{
    m_override = m_port.deviceOverride();
    m_device = m_port.device();
    m_stableName = stableNameOf(m_device);
}

void ReconnectWatch::start()
{
    if (isWatching())
        return;
    m_away = false;
    m_timer.start();
}

void ReconnectWatch::stop()
{
    m_timer.stop();
}

void ReconnectWatch::poll()
{
    if (m_port.isOpen()) {
        stop();
        return;
    }
    const bool stableThere = !m_stableName.isEmpty() && QFileInfo::exists(m_stableName);
    const bool pathThere = QFileInfo::exists(m_device);
    if (!stableThere && !pathThere) {
        m_away = true;
        return;
    }
    if (!m_away)
        return;
    m_port.setDevice(stableThere ? m_stableName : m_override);
    QString error;
    if (!m_port.open(&error))
        return; // not ready yet (its permissions often come a moment later): the next poll tries again
    stop();
    emit reopened();
}
