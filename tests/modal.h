#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>

#include <functional>

// What a modal dialog showed before the test answered it.
struct SeenDialog
{
    QString className;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* widget = nullptr;
};

// Answers every modal dialog shown while it lives, in order: with the next given answer, or by
// default with OK for a message box and Cancel for any other dialog. A test never blocks.
class ModalAnswers : public QObject
{
public:
    using Answer = std::function<void(QWidget*)>;

    explicit ModalAnswers(QList<Answer> answers = {});
    ~ModalAnswers() override;

    QList<SeenDialog> seen;

    static Answer pickFile(const QString& path);
    static Answer press(QMessageBox::StandardButton button);
    static Answer keyClick(Qt::Key key);
    static Answer closeWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<Answer> m_answers;
};

// From now on, a modal dialog that opens while no ModalAnswers lives is closed at once, so a
// test never hangs on it; unexpectedDialogs() hands over what was closed, for cleanup() to fail on.
void guardAgainstUnexpectedDialogs();
QStringList unexpectedDialogs();
