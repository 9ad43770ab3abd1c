/*
 * Maps the dialog's choices to state in the view: the model mode is stored in the camera, while
 * light, colour and background are stored in the scene. The choices and the reset go through one
 * helper that applies the change and then redraws.
 */
#include "dialogs/Dlg_scena.h"

#include "frame/Resource.h"
#include "view/CameraMoves.h"

bool CDlgScena::OnInitDialog() {
    GroupRadios({IDC_1009, IDC_1002, IDC_MODEL_LOOK});
    GroupRadios({IDC_1003, IDC_1004, IDC_1005, IDC_1006, IDC_1010, IDC_1011, IDC_1012});
    GroupRadios({IDC_1016, IDC_1017, IDC_1018, IDC_1019});
    GroupRadios({IDC_1020, IDC_1021});

    // The auto parameter accepts lambdas of different types, including those that carry a captured
    // number.
    auto set = [this](int id, auto apply) {
        OnClicked(id, [this, apply] {
            apply(*m_pView);
            Redraw();
        });
    };
    set(IDC_1009, [](ControlTarget& v) { v.Camera().m_nModel = 1; });
    set(IDC_1002, [](ControlTarget& v) { v.Camera().m_nModel = 2; });
    set(IDC_MODEL_LOOK, [](ControlTarget& v) { v.Camera().m_nModel = 3; });
    // The position in this table is the light number stored, so IDC_1010 at index 4 sets m_nLight
    // to 4. Reordering the entries changes what the buttons select.
    const int lights[7] = {IDC_1003, IDC_1004, IDC_1005, IDC_1006, IDC_1010, IDC_1011, IDC_1012};
    for (int light = 0; light < 7; ++light)
        set(lights[light], [light](ControlTarget& v) { v.Scene().m_nLight = light; });
    const struct {
        int id, colour;
    } colours[] = {
        {IDC_1016, OC_GREEN}, {IDC_1017, OC_RED}, {IDC_1018, OC_BLUE}, {IDC_1019, OC_GREY}};
    for (const auto& c : colours)
        set(c.id, [colour = c.colour](ControlTarget& v) { v.Scene().m_nColour = colour; });
    set(IDC_1020, [](ControlTarget& v) { v.Scene().m_nBackground = 0; });
    set(IDC_1021, [](ControlTarget& v) { v.Scene().m_nBackground = 1; });
    OnClicked(IDC_ZAVRIET, [this] { OnZavriet(); });
    set(IDC_RESET, [](ControlTarget& v) {
        // The starting mode depends on the scene, so it is computed, unlike the three fixed values
        // below.
        v.Camera().m_nModel = StartModel(v.Scene());
        v.Scene().m_nLight = LK_CAMERA;
        v.Scene().m_nColour = OC_GREEN;
        v.Scene().m_nBackground = 0;
    });
    return true;
}

// The scene dialog has no overlay: closing only hides it.
void CDlgScena::OnZavriet() {
    hide();
}
