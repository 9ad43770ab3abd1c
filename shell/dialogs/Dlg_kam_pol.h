// The camera-position dialog: yaw, pitch, roll and distance in fixed steps.
#pragma once

#include "dialogs/ControlDialog.h"

class CDlgKamPol : public CControlDialog {
public:
    bool OnInitDialog() override;
    void OnZavriet() override;

    bool m_bVisible = false;
};
