#include "app/StartProgram.h"
#include "platform/qt/QtServices.h"
#include "ui/browser/WebEngineSetup.h"

#include <QApplication>
#include <sys/prctl.h>

int main(int argc, char** argv)
{
    // The process holds the database password from start to end: no core dump or ptrace attach by
    // another process of the user may read it out.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    browser::prepareWebEngine();
    QApplication app(argc, argv);
    // The process ends only through CloseAllAndEnd, never because its last window closed.
    app.setQuitOnLastWindowClosed(false);
    platform::install(platform::qtServices());
    startup::StartProgram();
    return app.exec();
}
