// The main window: menu bar, the dockable toolbar and the view.
#pragma once

#include "platform/Afx.h"

#include <vector>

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
    // Full screen shows the picture alone; leaving it brings the bars back as they were.
    void SetFullScreen(bool on);

private:
    void UpdatePopup(QMenu* popup);
    bool m_toolBarBeforeFullScreen = true;
    QMenu* m_filePopup = nullptr;
    std::vector<QAction*> m_recentActions;
};
