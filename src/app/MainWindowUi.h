#pragma once

#include <QObject>

#include <memory>

class AddressField;
class FileButton;
class MainWindow;
class PageView;
class QAction;
class QMenu;
class QToolBar;
class SizeController;

// The main window and everything in it, built in code where a form would
// otherwise describe it: the toolbar (size drop-down or fields, address
// field, the PSD and PNG drag-out buttons), the menus, and the page view as
// the window's central widget. The controller connects to these parts; the
// window owns them, and this object owns the window.
class MainWindowUi : public QObject {
    Q_OBJECT

public:
    MainWindowUi();
    ~MainWindowUi() override;

    MainWindow* window() const { return window_.get(); }
    QToolBar* toolbar() const { return toolbar_; }
    AddressField* addressField() const { return addressField_; }
    PageView* pageView() const { return pageView_; }
    FileButton* psdButton() const { return psdButton_; }
    FileButton* pngButton() const { return pngButton_; }
    SizeController* sizeController() const { return sizeController_; }

    // Menu items; the controller connects their triggered signals. The File
    // menu keeps a place for the export items (insertExportAction).
    QAction* openFileAction() const { return openFile_; }
    QAction* openLocationAction() const { return openLocation_; }
    QAction* quitAction() const { return quit_; }
    QAction* sendFeedbackAction() const { return sendFeedback_; }
    // Adds an item to the File menu before "Quit".
    void insertExportAction(QAction* action);

private:
    void buildMenus();
    void buildToolbar();

    // Declared first, destroyed last: the window owns every other part.
    std::unique_ptr<MainWindow> window_;
    QToolBar* toolbar_ = nullptr;
    AddressField* addressField_ = nullptr;
    PageView* pageView_ = nullptr;
    FileButton* psdButton_ = nullptr;
    FileButton* pngButton_ = nullptr;
    SizeController* sizeController_ = nullptr;
    QAction* openFile_ = nullptr;
    QAction* openLocation_ = nullptr;
    QAction* quit_ = nullptr;
    QAction* sendFeedback_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QAction* quitSeparator_ = nullptr;
};
