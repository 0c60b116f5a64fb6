/*
 * Starts the Qt application and the web engine, showing a critical box and returning 1 when the
 * engine fails to start. Then it builds the main window and its controller, and runs the launch
 * steps in the required order: the will-finish step, the documents, showing the window, then the
 * did-finish step. Finally it runs the event loop until it exits.
 */
#include "app/TessaryApplication.h"

#include "app/MainWindow.h"
#include "app/MainWindowUi.h"
#include "app/TessaryAppDelegate.h"
#include "engine/Browser.h"
#include "engine/Resources.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

int TessaryApplication::run(int& argc, char** argv, const QStringList& documents)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessary"));
    QApplication::setDesktopFileName(QStringLiteral("tessary"));
    // The installed icon theme's, else the copy among the resources.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tessary"),
                                                 QIcon(Resources::path(QStringLiteral("tessary"), QStringLiteral("png")))));
    auto browser = Browser::launch();
    if (!browser) {
        QMessageBox::critical(nullptr, QStringLiteral("Tessary"),
                              QObject::tr("The web engine could not be started: %1").arg(browser.message()));
        return 1;
    }
    int status = 0;
    {
        MainWindowUi ui;
        TessaryAppDelegate delegate(ui, **browser);
        delegate.applicationWillFinishLaunching();
        delegate.openFiles(documents);
        ui.window()->show();
        delegate.applicationDidFinishLaunching();
        status = app.exec();
    }
    return status;
}

bool TessaryApplication::hasDisplay()
{
    // Any set and non-empty X11 or Wayland display variable counts as a desktop.
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
