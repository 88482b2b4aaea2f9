#include "Unit2.h"

#include "buildsettings.h"
#include "toolkit.h"
#include "ui_Unit2.h"

#include <QMouseEvent>

using namespace velmarin;

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      ui(new Ui::TAboutBox)
{
    QFont font(installedFace(QStringLiteral("MS Sans Serif")));
    font.setPixelSize(13);
    font.setBold(true);
    setFont(font);
    ui->setupUi(this);
    showPictures(this);
    setFixedSize(298, 213);

    ui->Copyright->setText(QString::fromUtf8(settings::Copyright));
    ui->Comments->setText(QString::fromUtf8(settings::Email));
    QPalette mail = ui->Comments->palette();
    mail.setColor(QPalette::WindowText, Qt::blue);
    ui->Comments->setPalette(mail);
    ui->Comments->installEventFilter(this);
    ui->acURLLabel1->setText(QString::fromUtf8(settings::Web));
    ui->acURLLabel1->setUrl(QString::fromUtf8(settings::Web));

    connect(ui->OKButton, &QAbstractButton::clicked, this,
            guarded(this, &TAboutBox::OKButtonClick));
}

TAboutBox::~TAboutBox()
{
    delete ui;
}

// Write to the maker: the desktop's mail program opens a new message.
void TAboutBox::CommentsClick()
{
    openLink(QUrl(QStringLiteral("mailto:") + ui->Comments->text()));
}

void TAboutBox::OKButtonClick()
{
    accept();
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->Comments && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        runGuarded(this, [this] { CommentsClick(); });
    return QDialog::eventFilter(watched, event);
}

void TAboutBox::showEvent(QShowEvent* event)
{
    // Centred on the screen, not over the wizard, every time it opens.
    centreOnScreen(this);
    QDialog::showEvent(event);
}
