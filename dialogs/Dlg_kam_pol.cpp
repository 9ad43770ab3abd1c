/*
 * Buttons that turn the camera and change its distance by writing straight into the view's
 * CameraState and redrawing, so a change shows while the dialog is still open.
 */
#include "dialogs/Dlg_kam_pol.h"

#include "frame/Resource.h"
#include "transform/Numeric.h"
#include "view/VIDORView.h"

namespace {
constexpr float kAngleStep = 0.2f; // radians, 0.200000003 as a float
} // namespace

bool CDlgKamPol::OnInitDialog() {
    auto step = [this](int id, float CameraState::*angle, float sign) {
        OnClicked(id, [this, angle, sign] {
            float& a = m_pView->m_camera.*angle;
            // Summed in double, then narrowed by StoreF; the angle keeps growing past a full turn,
            // so 32 clicks up from 0 give about 6.4.
            a = StoreF(static_cast<double>(a) + sign * static_cast<double>(kAngleStep));
            Redraw();
        });
    };
    // These ids count per dialog: IDC_1014 changes yaw here but the aim's x in CDlgKamNam.
    step(IDC_1012, &CameraState::m_fPitch, +1.0f);
    step(IDC_1013, &CameraState::m_fPitch, -1.0f);
    step(IDC_1014, &CameraState::m_fYaw, +1.0f);
    step(IDC_1015, &CameraState::m_fYaw, -1.0f);
    step(IDC_1016, &CameraState::m_fRoll, +1.0f);
    step(IDC_1017, &CameraState::m_fRoll, -1.0f);
    OnClicked(IDC_1010, [this] {
        m_pView->m_camera.m_nDistance = WrapSub(m_pView->m_camera.m_nDistance, 50);
        Redraw();
    });
    OnClicked(IDC_1011, [this] {
        m_pView->m_camera.m_nDistance = WrapAdd(m_pView->m_camera.m_nDistance, 50);
        Redraw();
    });
    OnClicked(IDC_ZAVRIET, [this] { OnZavriet(); });
    OnClicked(IDC_RESET, [this] {
        CameraState& c = m_pView->m_camera;
        c.m_fYaw = 0.0f;
        // Pitch restarts at a quarter turn, about 1.5708, unlike the other two angles.
        c.m_fPitch = StoreF(3.141592 / 2);
        c.m_fRoll = 0.0f;
        c.m_nDistance = 1000;
        Redraw();
    });
    return true;
}

void CDlgKamPol::OnZavriet() {
    hide();
    m_bVisible = false;
    Redraw();
}
