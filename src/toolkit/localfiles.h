#pragma once

#include <QList>
#include <QString>

class QLineEdit;
class QWidget;

namespace velmarin {

// Makes a path field take files the way a file manager hands them over: a file dropped on the
// field or on one of the areas puts its path in the field (the first of several), and the
// "file://" address of a file typed or pasted into the field becomes its path. Other drops are
// left to the field.
void takeFiles(QLineEdit* field, const QList<QWidget*>& areas);

} // namespace velmarin
