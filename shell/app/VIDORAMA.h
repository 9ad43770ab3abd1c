// The application object and the About dialog.
#pragma once

#include "platform/Afx.h"

class CVIDORApp : public CWinApp {
public:
    CVIDORApp();
    bool InitInstance() override;
    // Releases the window objects while the toolkit still runs.
    void ExitInstance();
    void OnAppAbout();
};

class CDlgInfo : public CDialog {
public:
    explicit CDlgInfo(QWidget* parent = nullptr);

protected:
    QPixmap Picture(const char* name) const override;
};

extern CVIDORApp theApp;
