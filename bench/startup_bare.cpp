// The floor for start-up: a bare Qt program showing an empty window of the wizard's size.
#include "firstpaint.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(537, 242);
    quitAfterFirstPaint(&window);
    window.show();
    return app.exec();
}
