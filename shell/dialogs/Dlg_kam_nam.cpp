/*
 * Wires six buttons to single steps of the scene's aim point along axes 0 to 2; each press changes
 * the scene first and then redraws.
 */
#include "dialogs/Dlg_kam_nam.h"

#include "view/CameraMoves.h"

#include "frame/Resource.h"
#include "transform/Numeric.h"

bool CDlgKamNam::OnInitDialog() {
    // The inner handler copies axis and sign, since it runs long after this lambda's parameters
    // are gone.
    const auto move = [this](int id, int axis, int sign) {
        OnClicked(id, [this, axis, sign] {
            StepAim(m_pView->Scene().m_aim, axis, sign);
            Redraw();
        });
    };
    move(IDC_1014, 0, +1);
    move(IDC_1016, 0, -1);
    move(IDC_1017, 1, +1);
    move(IDC_1018, 1, -1);
    move(IDC_1019, 2, +1);
    move(IDC_1020, 2, -1);
    OnClicked(IDC_ZAVRIET, [this] { OnZavriet(); });
    OnClicked(IDC_RESET, [this] {
        ResetAim(m_pView->Scene());
        Redraw();
    });
    return true;
}

void CDlgKamNam::OnZavriet() {
    m_bVisible = false;
    hide();
    Redraw();
}
