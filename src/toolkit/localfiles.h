#pragma once

#include <QList>
#include <QString>

class QLineEdit;
class QMimeData;
class QWidget;

namespace velmarin {

// The local path that a "file://" address names, escapes decoded; empty for any other text.
QString localPathOf(const QString& address);

// The local path of the first file among dropped data; empty when it holds none.
QString droppedFile(const QMimeData* data);

// Makes a path field take files the way a file manager hands them over: a file dropped on the
// field or on one of the areas puts its path in the field (the first of several), and the
// "file://" address of a file typed or pasted into the field becomes its path. Other drops are
// left to the field.
void takeFiles(QLineEdit* field, const QList<QWidget*>& areas);

} // namespace velmarin
