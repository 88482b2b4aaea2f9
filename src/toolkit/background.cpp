#include "toolkit/background.h"

#include "toolkit/messages.h"

#include <QApplication>

namespace velmarin {

BackgroundWait::BackgroundWait(QWidget* window, std::chrono::milliseconds slowAfter,
                               std::function<void()> slow, std::function<void()> done)
    : m_window(window), m_done(std::move(done))
{
    m_slow.setSingleShot(true);
    m_slow.setInterval(slowAfter);
    QObject::connect(&m_slow, &QTimer::timeout, window, [slow = std::move(slow)] { slow(); });
}

BackgroundWait::~BackgroundWait()
{
    if (m_busy)
        QApplication::restoreOverrideCursor();
}

void BackgroundWait::begin()
{
    m_busy = true;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_slow.start();
}

void BackgroundWait::deliver()
{
    if (!m_busy)
        return;
    stopWaiting();
    runGuarded(m_window, m_done);
}

void BackgroundWait::stopWaiting()
{
    m_busy = false;
    m_slow.stop();
    QApplication::restoreOverrideCursor();
}

} // namespace velmarin
