#pragma once

#include <QAccessible>
#include <QList>
#include <QString>

class QObject;

// What the program tells assistive technology while it lives, in order, as a screen reader's
// bridge hears it: every event on its way to the platform, a screen reader listening or not.
class ToldEvents
{
public:
    struct Event
    {
        QAccessible::Event type;
        const QObject* object;
        // The object's name as the event went out.
        QString name;
    };

    ToldEvents();
    ~ToldEvents();
    ToldEvents(const ToldEvents&) = delete;
    ToldEvents& operator=(const ToldEvents&) = delete;

    const QList<Event>& events() const;
    // The types of the events about the object, in order.
    QList<QAccessible::Event> about(const QObject* object) const;
};
