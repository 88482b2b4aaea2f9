#pragma once

#include <QLabel>

namespace velmarin {

// A web link: blue and underlined with a grey shadow, red while the mouse is over it;
// a click opens the address in the default browser.
class UrlLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString url READ url WRITE setUrl)

public:
    explicit UrlLabel(QWidget* parent = nullptr);

    QString url() const { return m_url; }
    void setUrl(const QString& url) { m_url = url; }

    // The colour the text is drawn in now.
    QColor textColor() const;
    // The address a click opens: the url (or the caption), with "http://" unless it has a scheme.
    QUrl target() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_url;
    bool m_hovered = false;
};

} // namespace velmarin
