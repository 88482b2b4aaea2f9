#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

// Ends the program once the window has been painted for the first time: the moment a user
// sees it.
inline void quitAfterFirstPaint(QWidget* window)
{
    struct Watcher : QObject
    {
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return false;
        }
    };
    window->installEventFilter(new Watcher);
}
