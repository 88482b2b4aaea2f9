#include "toolkit/labelededit.h"

#include <QEvent>
#include <QLabel>

namespace velmarin {

LabeledEdit::LabeledEdit(QWidget* parent) : QLineEdit(parent), m_label(new QLabel(parent))
{
    m_label->setBuddy(this);
}

QString LabeledEdit::labelText() const
{
    return m_label->text();
}

void LabeledEdit::setLabelText(const QString& text)
{
    m_label->setText(text);
    placeLabel();
}

void LabeledEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    // The label shares the window's font: it grows or shrinks with it.
    if (event->type() == QEvent::FontChange)
        placeLabel();
}

void LabeledEdit::moveEvent(QMoveEvent* event)
{
    QLineEdit::moveEvent(event);
    placeLabel();
}

void LabeledEdit::placeLabel()
{
    m_label->adjustSize();
    m_label->move(x(), y() - m_label->height() - LabelSpacing);
}

} // namespace velmarin
