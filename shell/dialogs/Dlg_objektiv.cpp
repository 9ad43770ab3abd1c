#include "dialogs/Dlg_objektiv.h"

#include "view/CameraMoves.h"

#include "frame/Resource.h"

#include <QSlider>

bool CDlgObjektiv::OnInitDialog() {
    m_sliderZoom = qobject_cast<QSlider*>(GetDlgItem(IDC_SLIDER_ZOOM));
    // Minimum at the top, so moving the thumb down raises the zoom; the keys follow the thumb.
    m_sliderZoom->setInvertedAppearance(true);
    m_sliderZoom->setInvertedControls(true);
    m_sliderZoom->setRange(100, 300);
    m_sliderZoom->setValue(200);
    m_sliderZoom->setFocusPolicy(Qt::StrongFocus);
    // Every notification of the slider (each step, each move of a dragged thumb, the end of a
    // move) sets the zoom to the thumb's position and redraws.
    auto onScroll = [this] {
        if (!m_pView)
            return;
        SetZoom(m_pView->Camera(), m_sliderZoom->sliderPosition());
        Redraw();
    };
    connect(m_sliderZoom, &QSlider::actionTriggered, this, onScroll);
    connect(m_sliderZoom, &QSlider::sliderReleased, this, onScroll);

    GroupRadios({IDC_1009, IDC_1002, IDC_1003, IDC_1004, IDC_1005, IDC_1006});
    const struct {
        int id;
        int kind;
    } radios[] = {{IDC_1002, PK_CYL_HORIZONTAL},   {IDC_1003, PK_CYL_VERTICAL},
                  {IDC_1004, PK_SPH_EQUIDISTANT},  {IDC_1005, PK_SPH_EQUAL_AREA},
                  {IDC_1006, PK_SPH_ORTHOGRAPHIC}, {IDC_1009, PK_LINEAR}};
    for (const auto& r : radios)
        OnClicked(r.id, [this, kind = r.kind] {
            ChooseProjection(m_pView->Camera(), kind);
            Redraw();
        });
    OnClicked(IDC_ZAVRIET, [this] { OnZavriet(); });
    OnClicked(IDC_RESET, [this] {
        ResetLens(m_pView->Camera());
        Redraw();
    });
    return true;
}

void CDlgObjektiv::OnZavriet() {
    m_bVisible = false;
    hide();
    Redraw();
}
