// What the four modeless control dialogs share: the view they act on, click wiring, and
// Esc or the window manager's close request acting exactly like their "Zavrieť" button.
#pragma once

#include "platform/Afx.h"

#include <functional>
#include <initializer_list>

#include "scene/Scena.h"
#include "transform/CameraState.h"

class QButtonGroup;

// What a control dialog acts on: the camera state and scene of the one view, and its redraw.
// The view provides it, and the dialogs know the view by nothing else.
class ControlTarget {
public:
    virtual ~ControlTarget() = default;
    virtual CameraState& Camera() = 0;
    virtual CScena& Scene() = 0;
    virtual void Redraw() = 0;
};

class CControlDialog : public CDialog {
public:
    CControlDialog() { m_bToolWindow = true; }

    ControlTarget* m_pView = nullptr; // not owned; set when the view first shows the dialog

    // "Zavrieť".
    virtual void OnZavriet() = 0;
    // Shows and activates the dialog; the first time at the top left of `anchor`.
    void ShowAt(QWidget* anchor);

protected:
    // Runs `handler` on a click of control `id`, provided the dialog knows its view.
    void OnClicked(int id, std::function<void()> handler);
    // Makes the radio buttons `ids` one group: one of them marked at a time, none at first.
    QButtonGroup* GroupRadios(std::initializer_list<int> ids);
    void Redraw();

    void reject() override { OnZavriet(); }
    // Minimising a control dialog closes it, as "Zavrieť" does.
    void OnMinimised() override {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        OnZavriet();
    }
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_placed = false;
};
