#include "app/StartProgram.h"
#include "platform/qt/QtServices.h"
#include "ui/browser/WebEngineSetup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    browser::prepareWebEngine();
    QApplication app(argc, argv);
    // The process ends only through CloseAllAndEnd, never because its last window closed.
    app.setQuitOnLastWindowClosed(false);
    platform::install(platform::qtServices());
    startup::StartProgram();
    return app.exec();
}
