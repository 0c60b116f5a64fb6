/*
 * Builds the main window in code: a page view as the central widget, a fixed toolbar with the
 * address field and two disabled drag-out buttons with drawn icons, and File and Help menus. The
 * window is sized so that the page area starts at 1024 by 768 below the toolbar and the menu bar.
 * The size controller is made last, once the toolbar it is given exists. The export item is later
 * slotted into the File menu before the separator above Quit.
 */
#include "app/MainWindowUi.h"

#include "app/AddressField.h"
#include "app/FileButton.h"
#include "app/MainWindow.h"
#include "app/PageView.h"
#include "app/SizeController.h"

#include <QAction>
#include <QMenuBar>
#include <QPainter>
#include <QToolBar>

namespace {

// A sheet of paper with a folded corner and the format's name on it.
QPixmap documentIcon(const QString& format, const QColor& colour)
{
    // Drawn at 32 by 32 pixels, the size FileButton's drag scales to anyway: the folded corner
    // runs from (21, 1) to (27, 7), and a coloured band across rows 15 to 26 carries the format's
    // name in 9-pixel bold white.
    QPixmap icon(32, 32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    const QPolygonF sheet({QPointF(5, 1), QPointF(21, 1), QPointF(27, 7), QPointF(27, 31), QPointF(5, 31)});
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawPolygon(sheet);
    p.fillRect(QRectF(3, 15, 26, 11), colour);
    QFont font = p.font();
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(3, 15, 26, 11), Qt::AlignCenter, format);
    return icon;
}

} // namespace

MainWindowUi::MainWindowUi() : window_(std::make_unique<MainWindow>())
{
    window_->setWindowTitle(QStringLiteral("Tessary"));
    pageView_ = new PageView(window_.get());
    pageView_->setObjectName(QStringLiteral("pageView"));
    window_->setCentralWidget(pageView_);
    // The page view exists before the toolbar, since the address field takes it as its drop
    // target.
    buildToolbar();
    buildMenus();
    // No status bar: the page reaches the window's bottom edge, so a page
    // shown at its full height (× ∞) does not end in an empty band.
    window_->resize(1024, 768 + toolbar_->sizeHint().height() + window_->menuBar()->sizeHint().height());
    sizeController_ = new SizeController(window_.get(), toolbar_, this);
    sizeController_->setPageView(pageView_);
}

MainWindowUi::~MainWindowUi() = default;

void MainWindowUi::buildToolbar()
{
    toolbar_ = window_->addToolBar(QStringLiteral("Main"));
    toolbar_->setObjectName(QStringLiteral("toolbar"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    addressField_ = new AddressField(toolbar_);
    addressField_->setObjectName(QStringLiteral("url"));
    addressField_->setPlaceholderText(tr("Address or file"));
    addressField_->setClearButtonEnabled(true);
    addressField_->setDropTarget(pageView_);
    toolbar_->addWidget(addressField_);
    psdButton_ = new FileButton(toolbar_);
    psdButton_->setObjectName(QStringLiteral("psdButton"));
    psdButton_->setPixmap(documentIcon(QStringLiteral("PSD"), QColor(38, 110, 200)));
    pngButton_ = new FileButton(toolbar_);
    pngButton_->setObjectName(QStringLiteral("pngButton"));
    pngButton_->setPixmap(documentIcon(QStringLiteral("PNG"), QColor(60, 150, 80)));
    for (FileButton* button : {psdButton_, pngButton_}) {
        button->setFixedSize(40, 36);
        // A disabled button also ignores presses, since FileButton::mousePressEvent returns at
        // once when it is not enabled.
        button->setEnabled(false);
        toolbar_->addWidget(button);
    }
}

void MainWindowUi::buildMenus()
{
    QMenu* file = fileMenu_ = window_->menuBar()->addMenu(tr("&File"));
    openFile_ = file->addAction(tr("&Open..."));
    openFile_->setShortcut(QKeySequence::Open);
    openLocation_ = file->addAction(tr("Open &Location"));
    openLocation_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    quitSeparator_ = file->addSeparator();
    quit_ = file->addAction(tr("&Quit"));
    quit_->setShortcut(QKeySequence::Quit);
    QMenu* help = window_->menuBar()->addMenu(tr("&Help"));
    sendFeedback_ = help->addAction(tr("Send &Feedback"));
}

void MainWindowUi::insertExportAction(QAction* action)
{
    fileMenu_->insertAction(quitSeparator_, action);
}
