// The help dialog: what the menu items do and how the mouse moves the camera.
#pragma once

#include "platform/Afx.h"

class CDlgPomoc : public CDialog {
public:
    explicit CDlgPomoc(QWidget* parent = nullptr);

protected:
    QPixmap Picture(const char* name) const override;
};
