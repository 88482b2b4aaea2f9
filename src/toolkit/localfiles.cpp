#include "toolkit/localfiles.h"

#include "core/failure.h"
#include "core/filename.h"
#include "core/pagefile.h"

#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QValidator>

namespace velmarin {

namespace {

// The file's path, its name as bytes where names are bytes: one that is not UTF-8 stays itself,
// where QUrl::toLocalFile() would make each such byte U+FFFD.
QString localFileOf(const QUrl& url)
{
#ifdef Q_OS_UNIX
    if (url.host().isEmpty())
        return fileNameFromBytes(
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
#endif
    return url.toLocalFile();
}

// The local path that a "file://" address names, escapes decoded; empty for any other text.
QString localPathOf(const QString& address)
{
    // Pasted from a list of addresses, only the first line counts.
    const QString first = address.section(u'\n', 0, 0).trimmed();
    if (!first.startsWith(QStringLiteral("file://"), Qt::CaseInsensitive))
        return {};
    const QUrl url(first);
    return url.isLocalFile() ? QDir::toNativeSeparators(localFileOf(url)) : QString();
}

// The local path of the first file among dropped data; empty when it holds none.
QString droppedFile(const QMimeData* data)
{
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && !localFileOf(url).isEmpty())
            return QDir::toNativeSeparators(localFileOf(url));
    }
    return {};
}

bool isFile(const QString& path)
{
    try {
        return isExistingFile(path);
    } catch (const Failure&) {
        return false;
    }
}

// Rewrites the whole text, as it is typed or pasted, when it is the address of a file. Only of
// a file that exists: typed a key at a time, "file:///" alone would already become "/".
class FileAddressValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString& input, int& position) const override
    {
        const QString path = localPathOf(input);
        if (!path.isEmpty() && isFile(path)) {
            input = path;
            position = int(path.size());
        }
        return Acceptable;
    }
};

class FileDrops : public QObject
{
public:
    explicit FileDrops(QLineEdit* field) : QObject(field), m_field(field) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (droppedFile(drag->mimeData()).isEmpty())
                return false;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QString path = droppedFile(drop->mimeData());
            if (path.isEmpty())
                return false;
            m_field->setText(path);
            drop->acceptProposedAction();
            return true;
        }
        default:
            return false;
        }
    }

private:
    QLineEdit* m_field;
};

} // namespace

void takeFiles(QLineEdit* field, const QList<QWidget*>& areas)
{
    field->setValidator(new FileAddressValidator(field));
    auto* drops = new FileDrops(field);
    field->installEventFilter(drops);
    for (QWidget* area : areas) {
        area->setAcceptDrops(true);
        area->installEventFilter(drops);
    }
}

} // namespace velmarin
