// The lens dialog: projection kind and zoom.
#pragma once

#include "dialogs/ControlDialog.h"

class QSlider;

class CDlgObjektiv : public CControlDialog {
public:
    bool OnInitDialog() override;
    void OnZavriet() override;

    QSlider* m_sliderZoom = nullptr;
    bool m_bVisible = false;
};
