#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

// Once the window has been painted for the first time, the moment a user sees it, prints that
// moment (nanoseconds of the steady clock, which all processes share) and ends the program.
inline void quitAfterFirstPaint(QWidget* window)
{
    struct Watcher : QObject
    {
        bool seen = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && !seen) {
                seen = true;
                // Runs once the paint has been put on the screen.
                QTimer::singleShot(0, qApp, [] {
                    const auto now = std::chrono::steady_clock::now().time_since_epoch();
                    std::printf("%lld\n",
                                static_cast<long long>(std::chrono::nanoseconds(now).count()));
                    std::fflush(stdout);
                    QCoreApplication::quit();
                });
            }
            return false;
        }
    };
    window->installEventFilter(new Watcher);
}
