#pragma once

#include <QByteArray>

namespace velmarin {

// The encoding that a detector made for the job (uchardet, which descends from the one in
// Mozilla's browsers) finds in text that declares none, by a label of the Encoding Standard
// where its own name is none ("euc-kr" for its "UHC"), else by its name, which may name an
// encoding the standard lacks ("ibm855"); empty where it is not sure or finds ASCII alone, for
// a letter or two beyond ASCII, and for a few words that read as Cyrillic in windows-1251.
QByteArray detectedLabel(QByteArrayView sample);

} // namespace velmarin
