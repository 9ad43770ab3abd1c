/*
 * Keeps two tables in each object, from command number to action and from command number to
 * menu-state updater. The returned bool tells the caller whether this object had an entry.
 */
#include "platform/CmdTarget.h"

#include "platform/Afx.h"

#include <cstdio>

void TRACE(const char* text) {
    std::fputs(text, stderr);
}

bool CCmdTarget::OnCmdMsg(unsigned id) {
    const auto it = m_messageMap.find(id);
    if (it == m_messageMap.end())
        return false;
    it->second();
    return true;
}

bool CCmdTarget::OnUpdateCmdUI(unsigned id, CCmdUI& ui) {
    const auto it = m_updateMap.find(id);
    if (it == m_updateMap.end())
        return false;
    it->second(ui);
    return true;
}

void CCmdTarget::OnUpdateCommand(unsigned id, std::function<void(CCmdUI&)> handler) {
    m_updateMap[id] = std::move(handler);
}

void CCmdTarget::OnCommand(unsigned id, std::function<void()> handler) {
    // Registering the same number again replaces the earlier handler.
    m_messageMap[id] = std::move(handler);
}
