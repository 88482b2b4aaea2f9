#pragma once

// Where the file system may fail, or another program act, while a page is read and written.
// Private to the core. The program runs with no faults; only a subclass can put one in place,
// as test support does for a failing disk or a rival program.

#include "core/filesystem.h"

namespace velmarin::fs {

// Moments at which another program may step in.
enum class Moment {
    ScanBegins,  // «Готово» is about to read the page for its encoding
    WriteBegins, // the page was read; nothing of its writing is checked or done yet
    Renaming,    // the new page has a name beside the page, about to take the page's place
};

class Faults
{
public:
    virtual ~Faults() = default;

    // Before the size bytes of data are written at the offset: how many of them reach the file,
    // and the errno the write then ends with (0 for none).
    virtual int write(const Handle& file, const char* data, qint64 offset, qint64& size);
    // The errno a truncation of the file fails with, 0 where it goes ahead.
    virtual int truncate(const Handle& file);
    virtual void reached(Moment moment);

    // The faults in place, or null.
    static Faults* instance();

protected:
    // Puts the faults in place, null for none; returns the previous ones.
    static Faults* setInstance(Faults* faults);
};

// Tells the faults in place, if any, that the moment has come.
void reach(Moment moment);

} // namespace velmarin::fs
