/*
 * Presses made with Alt held skip the button's own handling and are signalled as altPressed; all
 * other presses behave normally.
 */
#include "app/MenuButton.h"

#include <QMouseEvent>

MenuButton::MenuButton(QWidget* parent) : QPushButton(parent)
{
}

void MenuButton::mousePressEvent(QMouseEvent* event)
{
    if (event->modifiers() & Qt::AltModifier) {
        event->accept();
        emit altPressed();
        return;
    }
    QPushButton::mousePressEvent(event);
}
