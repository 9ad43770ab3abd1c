// The main window: menu bar, the dockable toolbar and the view.
#pragma once

#include "platform/Afx.h"

class QMenu;
class QToolBar;

class CMainFrame : public CFrameWnd {
public:
    CMainFrame();
    ~CMainFrame() override;
    int OnCreate() override;

    QToolBar* m_toolBar = nullptr;

    // Rebuilds the recent-file entries of the drop-down.
    void RefreshRecentFiles();

private:
    QMenu* m_filePopup = nullptr;
    std::vector<QAction*> m_recentActions;
};
