#include "Unit1.h"
#include "toolkit.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(VELMARIN_APP_ID));
    QApplication::setWindowIcon(velmarin::programIcon());
    velmarin::setupApplication(app, QStringLiteral("Velmarin 1.0"));
    TForm1 Form1;
    Form1.show();
    return app.exec();
}
