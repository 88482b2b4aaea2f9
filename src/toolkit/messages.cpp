#include "toolkit/messages.h"

#include "core/failure.h"

#include <QMessageBox>
#include <QPushButton>

namespace velmarin {

namespace {

QString messageTitle;

void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
             const QString& detail = QString())
{
    QMessageBox box(icon, messageTitle, text, QMessageBox::Ok, parent);
    box.setInformativeText(detail);
    box.exec();
}

// The standard error report: a stop icon, the application title, the text and OK.
void showErrorReport(QWidget* parent, const QString& text)
{
    showBox(parent, QMessageBox::Critical, text);
}

} // namespace

void setMessageTitle(const QString& title)
{
    messageTitle = title;
}

void showMessage(QWidget* parent, const QString& text, const QString& detail)
{
    showBox(parent, QMessageBox::NoIcon, text, detail);
}

bool askQuestion(QWidget* parent, const QString& text, const QString& yes, const QString& no)
{
    QMessageBox box(QMessageBox::Question, messageTitle, text, QMessageBox::NoButton, parent);
    QPushButton* const agreed = box.addButton(yes, QMessageBox::YesRole);
    box.addButton(no, QMessageBox::NoRole);
    box.setDefaultButton(agreed);
    box.exec();
    return box.clickedButton() == agreed;
}

void runGuarded(QWidget* owner, const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const Failure& failure) {
        showErrorReport(owner, failure.message());
    } catch (const std::exception& failure) {
        showErrorReport(owner, QString::fromLocal8Bit(failure.what()));
    } catch (...) {
        showErrorReport(owner, QStringLiteral("Неизвестная ошибка"));
    }
}

} // namespace velmarin
