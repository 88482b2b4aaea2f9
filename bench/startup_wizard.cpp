// Starts like the program does, shows the wizard, and ends once the window is painted.
#include "Unit1.h"
#include "toolkit/application.h"
#include "toolkit/pictures.h"

#include "firstpaint.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setWindowIcon(velmarin::programIcon());
    velmarin::setupApplication(app, QStringLiteral("Velmarin 1.0"));
    TForm1 Form1;
    quitAfterFirstPaint(&Form1);
    Form1.show();
    return app.exec();
}
