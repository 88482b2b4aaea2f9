#include "core/converter.h"

#include <windows.h>

namespace velmarin {

namespace {

// Code pages whose conversion takes no flags and cannot tell a missing character: the check of
// what the bytes read back as tells it instead.
bool takesNoFlags(UINT codePage)
{
    return codePage == 42 || (codePage >= 50220 && codePage <= 50229) || codePage == 52936 ||
           codePage == 54936 || (codePage >= 57002 && codePage <= 57011) || codePage == 65000 ||
           codePage == 65001;
}

// Pages are converted in parts that end at a line break, which no character of an encoding
// written here holds, so that each part's size fits an int.
constexpr qsizetype LargestPart = 1 << 28;

} // namespace

bool platformConverts(const PageEncoding& encoding)
{
    return encoding.windowsCodePage() != 0 && IsValidCodePage(encoding.windowsCodePage());
}

bool platformEncode(QStringView text, const PageEncoding& encoding, QByteArray& bytes)
{
    bytes.clear();
    if (text.isEmpty())
        return true;
    if (text.size() > LargestPart)
        return false;
    const UINT codePage = encoding.windowsCodePage();
    const bool noFlags = takesNoFlags(codePage);
    // Without best fit a missing character becomes the default character, and says so, rather
    // than a look-alike.
    const DWORD flags = noFlags ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    const auto* wide = reinterpret_cast<LPCWCH>(text.utf16());
    const int length = int(text.size());
    int size = WideCharToMultiByte(codePage, flags, wide, length, nullptr, 0, nullptr,
                                   noFlags ? nullptr : &usedDefault);
    if (size <= 0)
        return false;
    bytes.resize(size);
    size = WideCharToMultiByte(codePage, flags, wide, length, bytes.data(), size, nullptr,
                               noFlags ? nullptr : &usedDefault);
    bytes.resize(qMax(size, 0));
    return size > 0 && !usedDefault;
}

QString platformDecode(QByteArrayView bytes, const PageEncoding& encoding)
{
    const UINT codePage = encoding.windowsCodePage();
    QString text;
    while (!bytes.isEmpty()) {
        qsizetype part = bytes.size();
        if (part > LargestPart) {
            const qsizetype lf = bytes.first(LargestPart).lastIndexOf('\n');
            part = lf >= 0 ? lf + 1 : LargestPart;
        }
        const int length = int(part);
        const int size = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
        if (size > 0) {
            const qsizetype at = text.size();
            text.resize(at + size);
            MultiByteToWideChar(codePage, 0, bytes.data(), length,
                                reinterpret_cast<LPWSTR>(text.data() + at), size);
        }
        bytes = bytes.sliced(part);
    }
    return text;
}

} // namespace velmarin
