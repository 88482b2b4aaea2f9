#pragma once

#include <QLabel>
#include <QUrl>

namespace velmarin {

// A link: blue text with a hand-shaped pointer that a click, or Enter or Space once it has
// the keyboard focus, activates. It reaches assistive technology as a link, and on a dark
// palette it turns a lighter blue that stays readable. Stands in for a Qt 6.4 QLabel with a
// rich-text link, which reaches assistive technology as static text, not as a link a screen
// reader can list and press.
class LinkLabel : public QLabel
{
    Q_OBJECT

public:
    explicit LinkLabel(QWidget* parent = nullptr);

    // The colour the text is drawn in now.
    virtual QColor textColor() const;

    void activate() { emit activated(); }

signals:
    void activated();

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    // Where the focus frame goes: around the text.
    QRect textRect() const;
    void paintFocus(QPainter& painter) const;

private:
    void followPalette();
};

// A web link: blue and underlined with a grey shadow, red while the mouse is over it;
// activating it opens the address in the default browser.
class UrlLabel : public LinkLabel
{
    Q_OBJECT
    Q_PROPERTY(QString url READ url WRITE setUrl)

public:
    explicit UrlLabel(QWidget* parent = nullptr);

    QString url() const { return m_url; }
    void setUrl(const QString& url) { m_url = url; }

    QColor textColor() const override;
    QColor shadowColor() const;
    // The address a click opens: the url (or the caption), with "http://" unless it has a scheme.
    QUrl target() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_url;
    bool m_hovered = false;
};

} // namespace velmarin
