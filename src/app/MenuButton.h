#pragma once

#include <QPushButton>

// A push button that opens its menu, except when pressed with Alt held: then
// it emits altPressed instead. The size drop-down is one.
class MenuButton : public QPushButton {
    Q_OBJECT

public:
    explicit MenuButton(QWidget* parent = nullptr);

signals:
    void altPressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
