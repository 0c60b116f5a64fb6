#pragma once

#include <QMouseEvent>
#include <QPushButton>

// The size drop-down: a button that opens its menu, except on Alt-click,
// which it announces with altMouseDown instead.
class MouseDownButton : public QPushButton {
    Q_OBJECT

public:
    explicit MouseDownButton(QWidget* parent = nullptr);

signals:
    void altMouseDown(QMouseEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
