#include "core/reasons.h"

#include <QDir>

#include <cerrno>

namespace velmarin {

QString fileFailure(const QString& verb, const QString& shown, const QString& why)
{
    return QStringLiteral("Не удаётся %1 файл \"%2\": %3").arg(verb, shown, why);
}

QString reasonText(int error, const QString& otherwise)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("На диске недостаточно места.");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("Превышена дисковая квота.");
#endif
    case EROFS:
        return QStringLiteral("Файловая система доступна только для чтения.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Нет прав на запись в папку или файл.");
    case EIO:
        return QStringLiteral("Ошибка ввода-вывода: диск или носитель неисправен.");
    case EFBIG:
        return QStringLiteral("Превышен допустимый размер файла.");
    case EBUSY:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
        return QStringLiteral("Файл занят другой программой или системой.");
    case ENOENT:
        return QStringLiteral("Файл или папка не найдены.");
    case ENAMETOOLONG:
        return QStringLiteral("Слишком длинное имя файла.");
    default:
        return otherwise.isEmpty() ? qt_error_string(error) : otherwise;
    }
}

bool isNoRoom(int error)
{
#ifdef EDQUOT
    if (error == EDQUOT)
        return true;
#endif
    return error == ENOSPC;
}

QString untrustedLinkReason(const QString& link, const QString& owner)
{
    return QStringLiteral("Ссылка \"%1\" принадлежит пользователю %2 и ведёт не к его файлу, а "
                          "программа переходит по ссылкам других пользователей, кроме "
                          "администратора (root), только к их собственным файлам и папкам.")
        .arg(QDir::toNativeSeparators(link), owner);
}

QString unclearNameReason()
{
    return QStringLiteral("в папке несколько файлов, чьи имена читаются так: у одного из них на "
                          "месте знака \"\uFFFD\" стоят байты, которые не являются текстом, и "
                          "набранным текстом его не назвать. Перетащите нужный файл в окно из "
                          "файлового менеджера");
}

QString foreignLinkReason()
{
    return QStringLiteral("У файла несколько имён (жёстких ссылок), а писать в его папку могут и "
                          "другие пользователи. Система здесь не мешает дать файлу новое имя "
                          "тому, кто не вправе его менять (fs.protected_hardlinks выключен), "
                          "поэтому файл не записан.");
}

} // namespace velmarin
