#include "Unit2.h"

#include "core/buildsettings.h"
#include "toolkit/accessibility.h"
#include "toolkit/fonts.h"
#include "toolkit/messages.h"
#include "toolkit/pictures.h"
#include "toolkit/urllabel.h"
#include "toolkit/widgets.h"
#include "ui_Unit2.h"

#include <QDesktopServices>

using namespace velmarin;

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      ui(new Ui::TAboutBox)
{
    setWindowFont(this, QStringLiteral("MS Sans Serif"));
    ui->setupUi(this);
    showPictures(this);
    setFixedSize(298, 213);

    ui->ProductName->setText(QString::fromUtf8(settings::Name));
    ui->Version->setText(QStringLiteral("Version ") + QString::fromUtf8(settings::Version));
    ui->Copyright->setText(QString::fromUtf8(settings::Copyright));
    ui->Comments->setText(QString::fromUtf8(settings::Email));
    ui->acURLLabel1->setText(QString::fromUtf8(settings::Web));
    ui->acURLLabel1->setUrl(QString::fromUtf8(settings::Web));
    fitFont(this, QStringLiteral("MS Sans Serif"));
    // Read as the box opens, before its focused button.
    describeWith(this, {ui->ProductName, ui->Version, ui->Copyright});

    connect(ui->Comments, &LinkLabel::activated, this, guarded(this, &TAboutBox::CommentsClick));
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
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + ui->Comments->text()));
}

// OK: the box closes; it keeps nothing.
void TAboutBox::OKButtonClick()
{
    accept();
}

void TAboutBox::showEvent(QShowEvent* event)
{
    // Centred on the screen, not over the wizard, every time it opens.
    centreOnScreen(this);
    // Enter closes the box as it opens, even after a link had the focus last time.
    ui->OKButton->setFocus();
    QDialog::showEvent(event);
}
