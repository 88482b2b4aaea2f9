#include "Unit1.h"

#include "core/buildsettings.h"
#include "toolkit/application.h"
#include "toolkit/pictures.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QString::fromUtf8(velmarin::settings::AppId));
    QApplication::setWindowIcon(velmarin::programIcon());
    velmarin::setupApplication(app, QString::fromUtf8(velmarin::settings::Title));
    TForm1 Form1;
    velmarin::closeOnSignals(&Form1);
    Form1.show();
    return app.exec();
}
