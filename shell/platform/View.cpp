/*
 * Supplies the view's defaults: an update schedules a repaint, and a main window takes ownership
 * of its central view.
 */
#include "platform/View.h"

#include "platform/Afx.h"

CView::CView(QWidget* parent) : QWidget(parent) {}

void CView::OnUpdate(long) {
    update();
}

bool CView::Create(QWidget* parent) {
    if (auto* frame = qobject_cast<QMainWindow*>(parent))
        frame->setCentralWidget(this);
    else
        setParent(parent);
    return true;
}
