#pragma once

#include <QAccessible>

namespace velmarin {

// The page view as assistive technology reads it: a read-only text with a caret and a selection.
QAccessibleInterface* accessiblePageView(const QString& className, QObject* object);

} // namespace velmarin
