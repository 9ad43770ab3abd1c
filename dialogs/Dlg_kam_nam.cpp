/*
 * Buttons that move the scene's aim point along one axis, or return it to the scene's centre; a
 * click writes straight into the scene and redraws, so closing the dialog has nothing left to
 * apply.
 */
#include "dialogs/Dlg_kam_nam.h"

#include "frame/Resource.h"
#include "transform/Numeric.h"
#include "view/VIDORView.h"

namespace {
constexpr int kAimStep = 30; // model units
} // namespace

bool CDlgKamNam::OnInitDialog() {
    auto move = [this](int id, int Vertex::*axis, int step) {
        OnClicked(id, [this, axis, step] {
            int& v = m_pView->m_pScena->m_aim.*axis;
            // Repeated clicks can reach the ends of int, where a plain signed + would be
            // undefined.
            v = WrapAdd(v, step);
            Redraw();
        });
    };
    move(IDC_1014, &Vertex::x, +kAimStep);
    move(IDC_1016, &Vertex::x, -kAimStep);
    move(IDC_1017, &Vertex::y, +kAimStep);
    move(IDC_1018, &Vertex::y, -kAimStep);
    move(IDC_1019, &Vertex::z, +kAimStep);
    move(IDC_1020, &Vertex::z, -kAimStep);
    OnClicked(IDC_ZAVRIET, [this] { OnZavriet(); });
    OnClicked(IDC_RESET, [this] {
        m_pView->m_pScena->m_aim = m_pView->m_pScena->m_center;
        Redraw();
    });
    return true;
}

void CDlgKamNam::OnZavriet() {
    m_bVisible = false;
    hide();
    Redraw();
}
