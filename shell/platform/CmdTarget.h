// Command numbers, the debug trace, and the command table every framework object has.
#pragma once

#include <functional>
#include <map>

// Framework command numbers used by the program.
enum : unsigned {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_MRU_FILE1 = 57616,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_UNDO = 57643,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    ID_VIEW_TOOLBAR = 59392,
    IDOK = 1,
    IDCANCEL = 2,
};

/// Debug trace: the text goes to stderr.
void TRACE(const char* text);

/// What a drop-down menu item shows for its command: whether it can be chosen, and its mark.
struct CCmdUI {
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
};

/// Something that takes commands: a table from command number to handler (its message map).
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    /// Runs the handler of `id`; false when this target has none.
    virtual bool OnCmdMsg(unsigned id);
    /// Fills in the state of `id`'s menu item; false when this target does not decide it.
    virtual bool OnUpdateCmdUI(unsigned id, CCmdUI& ui);

protected:
    void OnCommand(unsigned id, std::function<void()> handler);
    void OnUpdateCommand(unsigned id, std::function<void(CCmdUI&)> handler);

private:
    std::map<unsigned, std::function<void()>> m_messageMap;
    std::map<unsigned, std::function<void(CCmdUI&)>> m_updateMap;
};
