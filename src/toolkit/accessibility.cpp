#include "toolkit/accessibility.h"

#include "toolkit/editaccess.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

namespace velmarin {

namespace {

// A widget of no class of its own. Its role is asked each time, since its name may come after
// a screen reader first asked for it.
class AccessibleContainer : public QAccessibleWidget
{
public:
    explicit AccessibleContainer(QWidget* widget) : QAccessibleWidget(widget) {}

    QAccessible::Role role() const override
    {
        if (widget()->isWindow() && widget()->windowType() == Qt::Window)
            return QAccessible::Window;
        return widget()->accessibleName().isEmpty() ? QAccessible::Client : QAccessible::Grouping;
    }
};

// What a screen reader speaks as it appears, without the focus moving: a hidden widget of the
// window whose name is the message. A screen reader that falls behind drops all but the latest
// of one's messages; an urgent one goes out through one of its own.
class Announcement : public QWidget
{
    Q_OBJECT

public:
    explicit Announcement(QWidget* window, bool urgent) : QWidget(window), m_urgent(urgent)
    {
        setObjectName(urgent ? QStringLiteral("urgentAnnouncement")
                             : QStringLiteral("announcement"));
        hide();
    }

    // The window's announcement of the kind, made when first needed.
    static Announcement* of(QWidget* window, bool urgent)
    {
        for (auto* found : window->findChildren<Announcement*>(Qt::FindDirectChildrenOnly)) {
            if (found->m_urgent == urgent)
                return found;
        }
        return new Announcement(window, urgent);
    }

    void say(const QString& message)
    {
        setAccessibleName(message);
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }

private:
    const bool m_urgent;
};

QAccessibleInterface* accessibleWidget(const QString& className, QObject* object)
{
    if (auto* announcement = qobject_cast<Announcement*>(object))
        return new QAccessibleWidget(announcement, QAccessible::Notification);
    // Reached for a class of ours, or a plain widget, that nothing more particular answered for.
    if (className == u"QWidget" && object->isWidgetType())
        return new AccessibleContainer(static_cast<QWidget*>(object));
    return accessibleEdit(className, object);
}

// Tells a changing description while its edit has the focus, at most once a second.
class LiveDescription : public QObject
{
    Q_OBJECT

public:
    explicit LiveDescription(QWidget* edit) : QObject(edit), m_edit(edit)
    {
        m_wait.setSingleShot(true);
        m_wait.setInterval(1000);
        connect(&m_wait, &QTimer::timeout, this, [this] {
            if (m_pending && m_edit->hasFocus())
                tell(*m_pending);
            m_pending.reset();
        });
    }

    void setText(const QString& text, bool urgent)
    {
        // Read whenever asked for; a description that changes tells nothing by itself.
        m_edit->setProperty(LiveDescriptionProperty, text);
        m_pending.reset();
        if (!m_edit->hasFocus())
            return;
        if (urgent || !m_wait.isActive())
            tell(text, urgent);
        else
            m_pending = text;
    }

private:
    void tell(const QString& text, bool urgent = false)
    {
        Announcement::of(m_edit->window(), urgent)->say(text);
        m_wait.start();
    }

    QWidget* m_edit;
    QTimer m_wait;
    std::optional<QString> m_pending;
};

// Qt 6.4 tells that a widget took the focus only once the widget has handled it, and a line edit
// that Tab enters selects its text meanwhile, telling its selection and caret first: Orca then
// moves to the field without a word (and a second word of the focus, sent ahead, it drops as a
// duplicate). The field is entered as by any other means, and its text selected once Qt has
// told the focus.
class SelectedOnceFocused : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::FocusIn)
            return false;
        auto* edit = qobject_cast<QLineEdit*>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (!edit || (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason &&
                      reason != Qt::ShortcutFocusReason))
            return false;
        QFocusEvent entered(QEvent::FocusIn, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(edit, &entered);
        QTimer::singleShot(0, edit, [edit] {
            if (edit->hasFocus() && !edit->hasSelectedText())
                edit->selectAll();
        });
        return true;
    }
};

// The labels' texts as one, the labels marked as told elsewhere: a label that labels something,
// here its own page, is no loose text to a screen reader.
QString toldText(const QList<QLabel*>& labels)
{
    QStringList texts;
    for (QLabel* label : labels) {
        if (!label->text().trimmed().isEmpty())
            texts.append(label->text().simplified());
        if (!label->buddy())
            label->setBuddy(label->parentWidget());
    }
    return texts.join(u' ');
}

} // namespace

void installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleWidget);
        qApp->installEventFilter(new SelectedOnceFocused(qApp));
        return true;
    }();
    Q_UNUSED(installed);
}

void nameWith(QWidget* widget, const QList<QLabel*>& labels)
{
    widget->setAccessibleName(toldText(labels));
}

void describeWith(QWidget* control, const QList<QLabel*>& labels)
{
    control->setAccessibleDescription(toldText(labels));
}

QWidget* groupControls(QLabel* question, QList<QWidget*> controls)
{
    // In the order they stand on screen, as a screen reader counts them.
    std::sort(controls.begin(), controls.end(), [](const QWidget* a, const QWidget* b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    QRect area;
    for (const QWidget* control : controls)
        area |= control->geometry();
    auto* group = new QWidget(controls.first()->parentWidget());
    group->setGeometry(area);
    group->setAccessibleName(question->text().simplified());
    // The question then labels the grouping, and is not read again as a loose text.
    question->setBuddy(group);
    // Within one window the focus chain stays as it was.
    for (QWidget* control : controls) {
        const bool shown = !control->isHidden();
        const QRect geometry = control->geometry();
        control->setParent(group);
        control->setGeometry(geometry.translated(-area.topLeft()));
        control->setVisible(shown);
    }
    group->show();
    return group;
}

void describeLive(QWidget* edit, QLabel* label, bool urgent)
{
    auto* live = edit->findChild<LiveDescription*>(QString(), Qt::FindDirectChildrenOnly);
    if (!live)
        live = new LiveDescription(edit);
    live->setText(toldText({label}), urgent);
}

} // namespace velmarin

#include "accessibility.moc"
