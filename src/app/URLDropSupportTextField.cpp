/*
 * An address field that passes drags and drops to its page-view delegate instead of taking the
 * text itself. Each drag movement ends editing, refuses data dragged from the drag-out buttons,
 * and asks the delegate whether it accepts the data. A drop repeats the checks and lets the
 * delegate perform it. Accepted drags and drops use the copy action.
 */
#include "app/URLDropSupportTextField.h"

#include "app/FileButton.h"
#include "app/MainWindow.h"
#include "app/PageView.h"

#include <QDragEnterEvent>

URLDropSupportTextField::URLDropSupportTextField(QWidget* parent) : QLineEdit(parent)
{
    setAcceptDrops(true);
}

void URLDropSupportTextField::endEditing()
{
    // Inside the main window, focus moves away through it; elsewhere the field simply drops focus.
    if (auto* window = qobject_cast<MainWindow*>(this->window()))
        window->moveFocusTo(nullptr);
    else
        clearFocus();
}

void URLDropSupportTextField::dragEnterEvent(QDragEnterEvent* event)
{
    // Entering is decided like moving, so the first event already accepts or refuses.
    dragMoveEvent(event);
}

void URLDropSupportTextField::dragMoveEvent(QDragMoveEvent* event)
{
    endEditing();
    // A drag-out button's file is made on the drop: never over our own window.
    if (!dragDelegate_ || qobject_cast<FileButton*>(event->source()) || !dragDelegate_->draggingUpdated(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void URLDropSupportTextField::dropEvent(QDropEvent* event)
{
    if (!dragDelegate_ || qobject_cast<FileButton*>(event->source()) || !dragDelegate_->performDragOperation(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
