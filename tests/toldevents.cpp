#include "toldevents.h"

#include <QAccessibleBridgePlugin>
#include <QtPlugin>

namespace {

QList<ToldEvents::Event>* listening = nullptr;

class Bridge : public QAccessibleBridge
{
public:
    void setRootObject(QAccessibleInterface*) override {}
    void notifyAccessibilityUpdate(QAccessibleEvent* event) override
    {
        if (!listening)
            return;
        QAccessibleInterface* access = event->accessibleInterface();
        listening->append(
            {event->type(), event->object(), access ? access->text(QAccessible::Name) : QString()});
    }
};

} // namespace

// Built into the test program: Qt hands each event to every bridge it finds.
class ToldEventsBridge : public QAccessibleBridgePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QAccessibleBridgeFactoryInterface_iid FILE "toldevents.json")

public:
    QAccessibleBridge* create(const QString&) override { return new Bridge; }
};

Q_IMPORT_PLUGIN(ToldEventsBridge)

ToldEvents::ToldEvents()
{
    listening = new QList<Event>;
}

ToldEvents::~ToldEvents()
{
    delete listening;
    listening = nullptr;
}

const QList<ToldEvents::Event>& ToldEvents::events() const
{
    return *listening;
}

QList<QAccessible::Event> ToldEvents::about(const QObject* object) const
{
    QList<QAccessible::Event> types;
    for (const Event& event : *listening) {
        if (event.object == object)
            types.append(event.type);
    }
    return types;
}

#include "toldevents.moc"
