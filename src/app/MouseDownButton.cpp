/*
 * Presses made with Alt held skip the button's own handling and are passed, with their event, to
 * altMouseDown; all other presses behave normally.
 */
#include "app/MouseDownButton.h"

#include <QMouseEvent>

MouseDownButton::MouseDownButton(QWidget* parent) : QPushButton(parent)
{
}

void MouseDownButton::mousePressEvent(QMouseEvent* event)
{
    if (event->modifiers() & Qt::AltModifier) {
        event->accept();
        emit altMouseDown(event);
        return;
    }
    QPushButton::mousePressEvent(event);
}
