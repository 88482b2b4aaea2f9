#pragma once

#include <QAccessible>

namespace velmarin {

// The page view as assistive technology reads it, as Qt 6.4 reads a read-only QPlainTextEdit
// but through AccessibleText: a text with a caret and a selection, its lines the page's own.
QAccessibleInterface* accessiblePageView(const QString& className, QObject* object);

} // namespace velmarin
