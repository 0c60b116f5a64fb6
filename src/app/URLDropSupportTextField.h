#pragma once

#include <QLineEdit>
#include <QPointer>

class PageView;

// The address field. Drops on it behave exactly like drops on the page view
// (its drag delegate): the field never takes the dropped text itself.
class URLDropSupportTextField : public QLineEdit {
    Q_OBJECT

public:
    explicit URLDropSupportTextField(QWidget* parent = nullptr);

    PageView* dragDelegate() const { return dragDelegate_; }
    void setDragDelegate(PageView* delegate) { dragDelegate_ = delegate; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void endEditing();

    QPointer<PageView> dragDelegate_;
};
