#pragma once

#include <QAccessible>

namespace velmarin {

// The dynamic property that, set on an edit, is its description as assistive technology reads it.
inline constexpr char LiveDescriptionProperty[] = "velmarinLiveDescription";

// Line edits and plain text editors as assistive technology reads them: Qt's own reading, but
// with the boundaries of textItem() and the text as one run of attributes.
QAccessibleInterface* accessibleEdit(const QString& className, QObject* object);

} // namespace velmarin
