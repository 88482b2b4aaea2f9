#pragma once

#include <QFutureWatcher>
#include <QTimer>
#include <QWidget>
#include <QtConcurrentRun>

#include <chrono>
#include <exception>
#include <functional>

namespace velmarin {

// What work off the window's thread does on the window's side, whatever its result: the busy
// cursor, the timer that tells it is slow, and whether its outcome is still waited for.
class BackgroundWait
{
public:
    BackgroundWait(const BackgroundWait&) = delete;
    BackgroundWait& operator=(const BackgroundWait&) = delete;

    // While it holds, the window's buttons wait: their handlers do nothing.
    bool busy() const { return m_busy; }

protected:
    BackgroundWait(QWidget* window, std::chrono::milliseconds slowAfter, std::function<void()> slow,
                   std::function<void()> done);
    ~BackgroundWait();

    void begin();
    // Runs `done` as a handler runs, where the outcome is still waited for.
    void deliver();
    void stopWaiting();

private:
    QWidget* m_window;
    QTimer m_slow;
    std::function<void()> m_done;
    bool m_busy = false;
};

// One piece of work at a time, run away from the window's thread so that the window keeps
// answering. While it runs the cursor is busy; where it outlasts slowAfter, `slow` runs once (to
// show that it goes on). Its outcome comes back on the window's thread: `done` runs there, with
// a failure that escapes it shown in the error report, and calls take().
template <class T> class BackgroundWork : public BackgroundWait
{
public:
    BackgroundWork(QWidget* window, std::chrono::milliseconds slowAfter, std::function<void()> slow,
                   std::function<void()> done)
        : BackgroundWait(window, slowAfter, std::move(slow), std::move(done))
    {
        QObject::connect(&m_watcher, &QFutureWatcherBase::finished, window, [this] { deliver(); });
    }

    // Runs the work, unless other work is still waited for: a function that returns T, or one
    // that takes a QPromise<T>& and adds its result there, asking isCanceled() as it goes to stop
    // once abandoned. It may throw: take() throws that again.
    template <class Work> void start(Work work)
    {
        if (busy())
            return;
        begin();
        m_watcher.setFuture(QtConcurrent::run(std::move(work)));
    }

    // In `done`: what the work gave, or the failure it threw thrown again.
    T take()
    {
        QFuture<T> future = m_watcher.future();
        m_watcher.setFuture(QFuture<T>());
        try {
            return future.takeResult();
        } catch (const QUnhandledException& failure) {
            if (failure.exception())
                std::rethrow_exception(failure.exception());
            throw;
        }
    }

    // Waits for the work and runs `done` now, where its outcome is still waited for.
    void finish() { deliver(); }

    // The outcome is no longer waited for: the work is told to stop (where it asks), runs out on
    // its own, and its result is let go.
    void abandon()
    {
        if (!busy())
            return;
        stopWaiting();
        m_watcher.future().cancel();
        m_watcher.setFuture(QFuture<T>());
    }

    // Waits for the work to end, whatever it comes to.
    void wait()
    {
        try {
            m_watcher.waitForFinished();
        } catch (...) {
            // Its failure is for `done` to show, or for no one.
        }
    }

private:
    QFutureWatcher<T> m_watcher;
};

} // namespace velmarin
