#pragma once

#include <QLineEdit>

class QLabel;

namespace velmarin {

// A single-line edit with its own label standing above it, a child of the same parent (so give
// it one).
class LabeledEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QString labelText READ labelText WRITE setLabelText)

public:
    static constexpr int LabelSpacing = 3;

    explicit LabeledEdit(QWidget* parent = nullptr);

    QLabel* label() const { return m_label; }
    QString labelText() const;
    void setLabelText(const QString& text);

protected:
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void placeLabel();

    QLabel* m_label;
};

} // namespace velmarin
