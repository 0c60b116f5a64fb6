/*
 * Checks that an address field whose drop target is a page view answers drag entry and drops the
 * way the view does. Each DragCase gives a name, the dragged text and the expected acceptance; one
 * case drags a link, the other plain words. The field must keep its typed text in both cases.
 */
#include "app/AddressField.h"
#include "app/PageView.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QVBoxLayout>

#include <ostream>

namespace {

struct DragCase {
    const char* name;
    const char* text;
    bool accepted;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const DragCase& c, std::ostream* out)
{
    *out << c.name;
}

class Drags : public testing::TestWithParam<DragCase> {};

// The address field answers a drag as the page view does, and never takes
// the dropped text itself.
TEST_P(Drags, OnTheFieldAreAnsweredByThePageView)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto& view = *new PageView(&window);
    auto& field = *new AddressField(&window);
    layout->addWidget(&view);
    layout->addWidget(&field);
    window.show();
    field.setDropTarget(&view);
    field.setText(QStringLiteral("typed"));
    QMimeData data;
    data.setText(QString::fromUtf8(GetParam().text));

    // The same kind of enter event goes to the view and then to the field, and both must match the
    // case. An accepted drag must be narrowed to a copy even though a move is offered too.
    for (QWidget* target : {static_cast<QWidget*>(&view), static_cast<QWidget*>(&field)}) {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Starting ignored means isAccepted reports only what the receiving widget decided.
        enter.ignore();
        QCoreApplication::sendEvent(target, &enter);
        EXPECT_EQ(enter.isAccepted(), GetParam().accepted) << target->metaObject()->className();
        if (GetParam().accepted) {
            EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        }
    }
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    QCoreApplication::sendEvent(&field, &drop);
    EXPECT_EQ(drop.isAccepted(), GetParam().accepted);
    // Accepted or not, the drop leaves the field's text unchanged.
    EXPECT_EQ(field.text(), QStringLiteral("typed"));
}

INSTANTIATE_TEST_SUITE_P(AddressField, Drags,
                         testing::Values(DragCase{"link", "https://example.com/", true},
                                         DragCase{"words", "example words", false}),
                         [](const testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

} // namespace
