#pragma once

#include <QLineEdit>
#include <QPointer>

class PageView;

// The address field. Drops on it behave exactly like drops on the page view
// (its drop target): the field never takes the dropped text itself.
class AddressField : public QLineEdit {
    Q_OBJECT

public:
    explicit AddressField(QWidget* parent = nullptr);

    PageView* dropTarget() const { return dropTarget_; }
    void setDropTarget(PageView* view) { dropTarget_ = view; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void endEditing();

    QPointer<PageView> dropTarget_;
};
