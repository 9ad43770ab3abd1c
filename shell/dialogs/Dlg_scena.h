// The scene dialog: model mode, light, object colour and background.
#pragma once

#include "dialogs/ControlDialog.h"

class CDlgScena : public CControlDialog {
public:
    bool OnInitDialog() override;
    void OnZavriet() override;
};
