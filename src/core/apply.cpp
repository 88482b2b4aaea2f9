#include "core/apply.h"

#include "core/failure.h"
#include "core/pagefile.h"
#include "core/pagesave.h"
#include "core/pagetext.h"

#include <QDir>
#include <QFile>

namespace velmarin {

PageEncoding headEncoding(const QString& path, bool isNewFile)
{
    if (isNewFile)
        return PageEncoding::Windows1251;
    try {
        QFile file;
        openToRead(file, path);
        QByteArray piece(1 << 20, Qt::Uninitialized);
        EncodingSniffer sniffer;
        while (!sniffer.decided()) {
            const qint64 size = file.read(piece.data(), piece.size());
            if (size < 0)
                throw Failure(file.errorString());
            if (size == 0)
                break;
            sniffer.feed(QByteArrayView(piece.constData(), size));
        }
        return sniffer.result();
    } catch (const Failure&) {
        // "Применить" reports it.
        return PageEncoding::Windows1251;
    }
}

AppliedPage applyHead(const QString& path, bool isNewFile, const QString& headText,
                      PageEncoding previewEncoding)
{
    const PageEncoding encoding = namedEncoding(headText);
    if (isNewFile) {
        const AppliedPage page{newPage(headText, encoding), encoding};
        try {
            saveFileSafely(path, page.bytes);
        } catch (const WriteFailure& failure) {
            throw Failure(failure.message());
        }
        return page;
    }
    // Read behind room for the new head and a UTF-8 byte order mark, so that the page is held
    // once.
    constexpr qsizetype ByteOrderMark = 3;
    PageFile file(path);
    const QByteArray head = encodeText(headText, encoding);
    const qsizetype room = head.size() + ByteOrderMark;
    EncodingSniffer sniffer;
    QByteArray buffer = file.read(room, [&sniffer](QByteArrayView piece) { sniffer.feed(piece); });
    const QString shown = QDir::toNativeSeparators(path);
    const QString wide = wideEncodingName(QByteArrayView(buffer).sliced(room));
    if (!wide.isEmpty())
        throw Failure(QStringLiteral("Файл \"%1\" записан в кодировке %2, а программа изменяет "
                                     "только страницы в windows-1251 и UTF-8. Файл оставлен "
                                     "как был.")
                          .arg(shown, wide));
    // Changed by another program since «Готово»: a head that still names the old encoding would
    // name the wrong one. A Content-Type line the user changed is written as asked.
    if (encoding == previewEncoding && sniffer.result() != previewEncoding)
        throw WriteFailure(
            QStringLiteral("Не удаётся записать файл \"%1\": изменилась его кодировка").arg(shown),
            QStringLiteral("Кодировка страницы изменилась после «Готово»: теперь это %1, а не %2. "
                           "Ничего не записано. Нажмите «Назад» и «Готово» ещё раз, чтобы "
                           "заголовок был составлен для новой кодировки.")
                .arg(charsetName(sniffer.result()), charsetName(previewEncoding)));
    const AppliedPage page{spliceEncodedHead(head, std::move(buffer), room), encoding};
    file.write(page.bytes);
    return page;
}

QString writeFailureMessage(const WriteFailure& failure)
{
    QString message = QStringLiteral("Файл не найден или имеет аттрибуты \"Только чтение\". "
                                     "Если файл всё же надо переписать, измените его аттрибуты "
                                     "и повторите попытку.");
    if (!failure.reason().isEmpty())
        message += u'\n' + failure.reason();
    return message;
}

} // namespace velmarin
