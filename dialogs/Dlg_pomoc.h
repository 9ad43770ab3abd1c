// The help dialog: what the menu items do and how the mouse moves the camera.
#pragma once

#include "platform/Afx.h"

class CDlgPomoc : public CDialog {
public:
    explicit CDlgPomoc(QWidget* parent = nullptr);

protected:
    QPixmap Picture(const char* name) const override;
};

// Toolbar image `index` (0..7) and the application icon, as pixmaps.
QPixmap ToolbarImage(int index);
QIcon ApplicationIcon();
