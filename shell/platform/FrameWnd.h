// The framework frame window: menu bar, toolbars, the view, command routing, drops.
#pragma once

#include "platform/CmdTarget.h"

#include <QMainWindow>

class CDocument;
class CView;

/// The frame window: a main window with the menu bar, toolbars and the view.
class CFrameWnd : public QMainWindow, public CCmdTarget {
public:
    CFrameWnd();
    /// Makes the window's parts; -1 on failure.
    virtual int OnCreate();
    /// Routes a command: the view, the document, the frame, then the application. A command
    /// nobody handles is dropped.
    void SendCommand(unsigned id);
    /// Asks the same targets, in the same order, for the state of `id`'s menu item.
    void UpdateCommandUI(unsigned id, CCmdUI& ui);
    /// Title: the document's title, " - ", the application's title.
    void UpdateFrameTitle();

    CView* m_pView = nullptr;
    CDocument* m_pDocument = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    /// A file dropped on the window opens as if chosen in the Open dialog.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
