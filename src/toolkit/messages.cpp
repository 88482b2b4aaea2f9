#include "toolkit/messages.h"

#include "core/failure.h"

#include <QMessageBox>

namespace velmarin {

namespace {

QString messageTitle;

void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, messageTitle, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

void setMessageTitle(const QString& title)
{
    messageTitle = title;
}

void showMessage(QWidget* parent, const QString& text)
{
    showBox(parent, QMessageBox::NoIcon, text);
}

void showErrorReport(QWidget* parent, const QString& text)
{
    showBox(parent, QMessageBox::Critical, text);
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
