/*
 * Starts the application, applies its identity, shows the main window and runs the event loop.
 */
#include "AppIdentity.h"
#include "MainWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    KvMeasStudio::AppIdentity::apply();

    KvMeasStudio::MainWindow window;
    window.show();
    return app.exec();
}
