// A second floor for start-up: the same bare window with one line of text, which makes Qt
// start the system's font machinery, as any window that shows text must.
#include "firstpaint.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Velmarin 1.0"));
    window.setFixedSize(537, 242);
    quitAfterFirstPaint(&window);
    window.show();
    return app.exec();
}
