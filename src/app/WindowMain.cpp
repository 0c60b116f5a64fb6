// The desktop window: every argument is a document (address, file or
// folder) to open. It starts the browser, builds the main window and its
// controller, opens the documents or the welcome page, and runs until the
// main window is closed.

#include "app/MainController.h"
#include "app/MainWindow.h"
#include "app/MainWindowUi.h"
#include "engine/Browser.h"
#include "engine/Resources.h"
#include "jobs/AllocatorArenas.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QStringList>

int main(int argc, char** argv)
{
    useOneAllocatorArena();
    QStringList documents;
    for (int i = 1; i < argc; ++i) documents << QString::fromLocal8Bit(argv[i]);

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
    // The window and its controller go before the browser does.
    MainWindowUi ui;
    MainController controller(ui, **browser);
    controller.createWebView();
    controller.openFiles(documents);
    ui.window()->show();
    controller.finishStartup();
    return app.exec();
}
