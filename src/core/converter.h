#pragma once

#include "core/labels.h"

#include <QByteArray>
#include <QString>

// The platform's own converters, for any encoding, windows-1251 and UTF-8 included: Qt's ICU
// converters by name, or Windows's by code page.
namespace velmarin {

bool platformConverts(const PageEncoding& encoding);

// False when the encoding lacks a character of the text.
bool platformEncode(QStringView text, const PageEncoding& encoding, QByteArray& bytes);

QString platformDecode(QByteArrayView bytes, const PageEncoding& encoding);

} // namespace velmarin
