/*
 * Turns button presses into changes of the view's camera state: each handler fetches the camera at
 * the moment of the press, applies one step or the reset, then redraws. Closing hides the dialog
 * and clears its flag before the last redraw.
 */
#include "dialogs/Dlg_kam_pol.h"

#include "view/CameraMoves.h"

#include "frame/Resource.h"
#include "transform/Numeric.h"

#include <functional>

bool CDlgKamPol::OnInitDialog() {
    // std::function gives the differently typed lambdas and the plain ResetPosition one signature,
    // which the handler can hold by copy.
    const auto act = [this](int id, std::function<void(CameraState&)> move) {
        OnClicked(id, [this, move] {
            move(m_pView->Camera());
            Redraw();
        });
    };
    act(IDC_1012, [](CameraState& c) { StepAngle(c, CameraAngle::Pitch, +1); });
    act(IDC_1013, [](CameraState& c) { StepAngle(c, CameraAngle::Pitch, -1); });
    act(IDC_1014, [](CameraState& c) { StepAngle(c, CameraAngle::Yaw, +1); });
    act(IDC_1015, [](CameraState& c) { StepAngle(c, CameraAngle::Yaw, -1); });
    act(IDC_1016, [](CameraState& c) { StepAngle(c, CameraAngle::Roll, +1); });
    act(IDC_1017, [](CameraState& c) { StepAngle(c, CameraAngle::Roll, -1); });
    act(IDC_1010, [](CameraState& c) { StepDistance(c, -1); });
    act(IDC_1011, [](CameraState& c) { StepDistance(c, +1); });
    act(IDC_RESET, ResetPosition);
    OnClicked(IDC_ZAVRIET, [this] { OnZavriet(); });
    return true;
}

void CDlgKamPol::OnZavriet() {
    hide();
    m_bVisible = false;
    Redraw();
}
