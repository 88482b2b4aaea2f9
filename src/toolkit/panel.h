#pragma once

#include <QWidget>

namespace velmarin {

// A plain container with a bevelled edge, standing in for the toolkit's panel. A QFrame would
// do the drawing, but Qt 6.4 tells assistive technology that a frame is a border, which a
// screen reader takes for a window of its own, and it then ignores the focus moving inside it.
class Panel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(Bevel bevel READ bevel WRITE setBevel)

public:
    // Raised: light above and left, dark below and right. Etched: a sunken groove.
    enum Bevel { Raised, Etched };
    Q_ENUM(Bevel)

    explicit Panel(QWidget* parent = nullptr);

    Bevel bevel() const { return m_bevel; }
    void setBevel(Bevel bevel);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Bevel m_bevel = Raised;
};

} // namespace velmarin
