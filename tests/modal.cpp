#include "modal.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <utility>

namespace {

int answering = 0;
QStringList unexpected;

bool isModalShow(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    return widget->isWindow() && widget->isModal();
}

class Fallback : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (answering == 0 && isModalShow(watched, event)) {
            auto* widget = static_cast<QWidget*>(watched);
            auto* box = qobject_cast<QMessageBox*>(widget);
            unexpected.append(
                widget->windowTitle() + QStringLiteral(": ") +
                (box ? box->text() : QString::fromLatin1(widget->metaObject()->className())));
            QTimer::singleShot(0, widget, &QWidget::close);
        }
        return false;
    }
};

} // namespace

void guardAgainstUnexpectedDialogs()
{
    static Fallback fallback;
    qApp->installEventFilter(&fallback);
}

QStringList unexpectedDialogs()
{
    return std::exchange(unexpected, {});
}

ModalAnswers::ModalAnswers(QList<Answer> answers) : m_answers(std::move(answers))
{
    ++answering;
    qApp->installEventFilter(this);
}

ModalAnswers::~ModalAnswers()
{
    qApp->removeEventFilter(this);
    --answering;
}

bool ModalAnswers::eventFilter(QObject* watched, QEvent* event)
{
    if (!isModalShow(watched, event))
        return false;
    auto* widget = static_cast<QWidget*>(watched);

    SeenDialog dialog{QString::fromLatin1(widget->metaObject()->className()),
                      widget->windowTitle(),
                      {},
                      QMessageBox::NoIcon,
                      widget};
    if (auto* box = qobject_cast<QMessageBox*>(widget)) {
        dialog.text = box->text();
        dialog.icon = box->icon();
    }
    seen.append(dialog);

    Answer answer = m_answers.isEmpty() ? Answer() : m_answers.takeFirst();
    if (!answer) {
        answer = [](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w))
                box->done(QMessageBox::Ok);
            else if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
        };
    }
    // Answer from the dialog's own event loop, once it runs.
    QTimer::singleShot(0, widget, [widget, answer] { answer(widget); });
    return false;
}

ModalAnswers::Answer ModalAnswers::pickFile(const QString& path)
{
    return [path](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY(dialog);
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
    };
}

ModalAnswers::Answer ModalAnswers::press(QMessageBox::StandardButton button)
{
    return [button](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box && box->button(button));
        box->button(button)->click();
    };
}

ModalAnswers::Answer ModalAnswers::keyClick(Qt::Key key)
{
    return [key](QWidget* w) { QTest::keyClick(w, key); };
}

ModalAnswers::Answer ModalAnswers::closeWindow()
{
    return [](QWidget* w) { w->close(); };
}
