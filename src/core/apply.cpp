#include "core/apply.h"

#include "core/failure.h"
#include "core/faults.h"
#include "core/htmlscan.h"
#include "core/pagefile.h"
#include "core/pagesave.h"
#include "core/pagetext.h"
#include "core/reasons.h"
#include "core/text.h"

#include <QDir>
#include <QFile>

namespace velmarin {

namespace {

// Nothing is written in an encoding the head cannot be written in.
void requireWritable(const EncodedHead& head, const QString& path)
{
    const QString file = QDir::toNativeSeparators(path);
    const PageEncoding& encoding = head.encoding;
    switch (head.writability) {
    case Writability::Writable:
        return;
    case Writability::UnknownLabel:
        throw Failure(QStringLiteral("Строка Content-Type называет кодировку \"%1\", которой "
                                     "программа не знает. Файл \"%2\" оставлен как был; назовите "
                                     "в этой строке кодировку страницы, например windows-1251 "
                                     "или utf-8.")
                          .arg(encoding.label(), file));
    case Writability::Unsafe:
        throw Failure(QStringLiteral("Строка Content-Type называет кодировку %1, а в ней программа "
                                     "не может заменить заголовок, не рискуя испортить текст "
                                     "страницы. Файл \"%2\" оставлен как был.")
                          .arg(encoding.label(), file));
    case Writability::NoConverter:
        throw Failure(QStringLiteral("Строка Content-Type называет кодировку %1, а записывать "
                                     "в ней эта система не умеет. Файл \"%2\" оставлен как был.")
                          .arg(encoding.label(), file));
    }
}

// A UTF-16 or UTF-32 page is left as it is: pairing its line breaks would break its characters.
void requireNarrow(QByteArrayView start, const QString& path)
{
    const QString wide = wideEncodingName(start);
    if (!wide.isEmpty())
        throw Failure(QStringLiteral("Файл \"%1\" записан в кодировке %2, а в ней программа не "
                                     "может заменить заголовок, не испортив текст страницы. "
                                     "Файл оставлен как был.")
                          .arg(QDir::toNativeSeparators(path), wide));
}

} // namespace

PageHead pageHead(const QString& path, bool isNewFile, const std::function<bool()>& cancelled)
{
    fs::reach(fs::Moment::ScanBegins);
    if (isNewFile)
        return {};
    QByteArray start;
    EncodingSniffer sniffer;
    QByteArray head;
    qsizetype body = -1;
    try {
        QFile file;
        openToRead(file, path);
        QByteArray piece(1 << 20, Qt::Uninitialized);
        const auto headRead = [&] { return body >= 0 || head.size() > LongestOldHead; };
        while (!sniffer.decided() || !headRead()) {
            if (cancelled && cancelled())
                return {};
            const qint64 size = file.read(piece.data(), piece.size());
            if (size < 0)
                throw Failure(file.errorString());
            if (size == 0)
                break;
            if (start.isEmpty())
                start = piece.first(qMin(size, qint64(8)));
            const QByteArrayView bytes(piece.constData(), size);
            sniffer.feed(bytes);
            if (headRead())
                continue;
            // A body tag may begin in the piece before.
            const qsizetype from = qMax<qsizetype>(0, head.size() - 4);
            head += bytes;
            const qsizetype at = bodyTagPosition(QByteArrayView(head).sliced(from));
            if (at >= 0)
                body = from + at;
        }
    } catch (const Failure&) {
        // "Применить" reports it.
        return {};
    }
    requireNarrow(start, path);
    PageHead page{sniffer.result(), {}};
    if (body >= 0 && body <= LongestOldHead) {
        // The splice keeps a byte order mark in front of the head.
        const QByteArrayView old = QByteArrayView(head).first(body);
        page.old =
            takeApartHead(decodeText(old.sliced(utf8ByteOrderMark(old).size()), page.encoding));
    } else if (head.size() > LongestOldHead) {
        page.old = unreadHead();
    }
    return page;
}

AppliedPage applyHead(const QString& path, const std::optional<MadeFile>& newFile,
                      const QString& headText, const PageEncoding& previewEncoding)
{
    // A new page is the head alone, each of its lines ending in CR LF.
    const EncodedHead head = encodeHead(newFile ? linesText(splitLines(headText)) : headText);
    requireWritable(head, path);
    const PageEncoding& encoding = head.encoding;
    if (newFile) {
        AppliedPage page{head.bytes, encoding, {}};
        try {
            PageFile file(path);
            file.requireMade(*newFile);
            page.caution = file.write(page.bytes);
        } catch (const WriteFailure& failure) {
            // The program's own message is for an existing page that could not be written; a
            // new file's failure goes to the error report, as any other does.
            throw Failure(failure.message());
        }
        return page;
    }
    // Read behind room for the new head and a UTF-8 byte order mark, so that the page is held
    // once.
    constexpr qsizetype ByteOrderMark = 3;
    PageFile file(path);
    const qsizetype room = head.bytes.size() + ByteOrderMark;
    EncodingSniffer sniffer;
    QByteArray buffer = file.read(room, [&sniffer](QByteArrayView piece) { sniffer.feed(piece); });
    requireNarrow(QByteArrayView(buffer).sliced(room), path);
    const QString shown = QDir::toNativeSeparators(path);
    // Changed by another program since «Готово»: a head that still names the old encoding would
    // name the wrong one. A Content-Type line the user changed is written as asked.
    if (encoding == previewEncoding && sniffer.result() != previewEncoding)
        throw WriteFailure(
            fileFailure(QStringLiteral("записать"), shown,
                        QStringLiteral("изменилась его кодировка")),
            QStringLiteral("Кодировка страницы изменилась после «Готово»: теперь это %1, а не %2. "
                           "Ничего не записано. Нажмите «Назад» и «Готово» ещё раз, чтобы "
                           "заголовок был составлен для новой кодировки.")
                .arg(sniffer.result().label(), previewEncoding.label()));
    AppliedPage page{spliceEncodedHead(head.bytes, std::move(buffer), room), encoding, {}};
    page.caution = file.write(page.bytes);
    return page;
}

QString writeFailureMessage(const WriteFailure& failure)
{
    if (dynamic_cast<const BusyFailure*>(&failure))
        return failure.reason();
    QString message = QStringLiteral("Файл не найден или имеет аттрибуты \"Только чтение\". "
                                     "Если файл всё же надо переписать, измените его аттрибуты "
                                     "и повторите попытку.");
    if (!failure.reason().isEmpty())
        message += u'\n' + failure.reason();
    return message;
}

} // namespace velmarin
