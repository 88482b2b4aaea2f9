#pragma once

#include <QAccessible>

namespace velmarin {

// Stands in for Qt 6.4's accessible line edit and plain text editor (QAccessibleLineEdit,
// QAccessiblePlainTextEdit), whose reading of their text AccessibleText replaces.

// The dynamic property that, set on an edit, is its description as assistive technology reads it.
inline constexpr char LiveDescriptionProperty[] = "velmarinLiveDescription";

// Line edits and plain text editors as assistive technology reads them: Qt's own reading, but
// with the boundaries of textItem(), the text as one run of attributes, and no editing while
// read-only.
QAccessibleInterface* accessibleEdit(const QString& className, QObject* object);

} // namespace velmarin
