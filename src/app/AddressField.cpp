/*
 * Routes drags and drops on the address field to its page view. Each drag first ends editing, and
 * is accepted as a copy only when the page view can open the data. A drop is handed to the page
 * view's openDrop, and drags that come from a drag-out button are refused.
 */
#include "app/AddressField.h"

#include "app/FileButton.h"
#include "app/MainWindow.h"
#include "app/PageView.h"

#include <QDragEnterEvent>

AddressField::AddressField(QWidget* parent) : QLineEdit(parent)
{
    setAcceptDrops(true);
}

void AddressField::endEditing()
{
    if (auto* window = qobject_cast<MainWindow*>(this->window()))
        window->moveFocusTo(nullptr);
    else
        clearFocus();
}

void AddressField::dragEnterEvent(QDragEnterEvent* event)
{
    // Entering is judged exactly like a move, so the first event already accepts or refuses the
    // drag.
    dragMoveEvent(event);
}

void AddressField::dragMoveEvent(QDragMoveEvent* event)
{
    endEditing();
    // A drag-out button's file is made on the drop: never over our own window.
    if (!dropTarget_ || qobject_cast<FileButton*>(event->source()) || !dropTarget_->canOpenDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void AddressField::dropEvent(QDropEvent* event)
{
    if (!dropTarget_ || qobject_cast<FileButton*>(event->source()) || !dropTarget_->openDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
