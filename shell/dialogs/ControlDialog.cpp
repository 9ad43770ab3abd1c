/*
 * Turns clicks, Enter and close requests into calls on the derived dialog. Handlers may be wired
 * before the view is known, because m_pView is tested at each click and not when connecting. A
 * close request ends in OnZavriet, which decides what becomes of the window.
 */
#include "dialogs/ControlDialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

void CControlDialog::ShowAt(QWidget* anchor) {
    // Without an anchor m_placed stays false, so a later call can still place the dialog. Once
    // placed, it is not moved here again.
    if (!m_placed && anchor) {
        move(anchor->mapToGlobal(QPoint(0, 0)));
        m_placed = true;
    }
    show();
    raise();
    activateWindow();
}

void CControlDialog::OnClicked(int id, std::function<void()> handler) {
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
        QObject::connect(button, &QAbstractButton::clicked, this, [this, handler] {
            if (m_pView)
                handler();
        });
}

QButtonGroup* CControlDialog::GroupRadios(std::initializer_list<int> ids) {
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (int id : ids)
        if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
            group->addButton(button, id);
    return group;
}

void CControlDialog::Redraw() {
    if (m_pView)
        m_pView->Redraw();
}

// Enter presses the push button that has the focus and does nothing anywhere else.
void CControlDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        event->accept();
        return;
    }
    CDialog::keyPressEvent(event);
}

void CControlDialog::closeEvent(QCloseEvent* event) {
    // Ignoring the event stops the toolkit from closing the window itself.
    event->ignore();
    OnZavriet();
}
