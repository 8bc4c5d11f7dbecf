/*
 * Polls on a timer whether the remembered device exists, and opens the port once the device has
 * gone and come back. remember() belongs before start(), since poll() checks the names it stored.
 * A successful open stops the timer and emits reopened().
 */
#include "terminal/ReconnectWatch.h"

#include "link/PortMap.h"
#include "link/SerialLink.h"

#include <QFileInfo>

ReconnectWatch::ReconnectWatch(SerialLink& port, QObject* parent) : QObject(parent), m_port(port)
{
    m_timer.setInterval(PollMs);
    connect(&m_timer, &QTimer::timeout, this, &ReconnectWatch::poll);
}

void ReconnectWatch::remember()
{
    m_override = m_port.deviceOverride();
    m_device = m_port.device();
    m_stableName = StableNameOf(m_device);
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
    // The stable name wins, as an adapter that was ttyUSB0 may return as ttyUSB1. A failed open
    // leaves m_away set, which lets the next poll retry.
    m_port.setDevice(stableThere ? m_stableName : m_override);
    QString error;
    if (!m_port.open(&error))
        return; // not ready yet (its permissions often come a moment later): the next poll tries again
    stop();
    emit reopened();
}
