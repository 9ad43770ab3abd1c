// The camera-aim dialog: moves the aim point in steps of 30 model units.
#pragma once

#include "dialogs/ControlDialog.h"

class CDlgKamNam : public CControlDialog {
public:
    bool OnInitDialog() override;
    void OnZavriet() override;

    bool m_bVisible = false;
};
