/*
 * Routes message text to the innermost holder on the calling thread, or else to one replaceable
 * handler. Holders nest, linked through m_outer. An ending holder sends its texts through
 * AfxMessageBox again, so an outer holder takes them before any handler does.
 */
#include "platform/MessageBox.h"

#include <cstdio>
#include <utility>

namespace {

void WriteToStderr(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

thread_local HeldMessages* t_held = nullptr;
thread_local std::vector<std::string>* t_heldTexts = nullptr;

MessageHandler& Handler() {
    static MessageHandler handler = WriteToStderr;
    return handler;
}

} // namespace

MessageHandler SetMessageHandler(MessageHandler handler) {
    if (!handler)
        handler = WriteToStderr;
    return std::exchange(Handler(), std::move(handler));
}

int AfxMessageBox(const std::string& utf8Text, unsigned) {
    if (t_heldTexts) {
        t_heldTexts->push_back(utf8Text);
        return 1;
    }
    Handler()(utf8Text);
    return 1; // IDOK
}

HeldMessages::HeldMessages() : m_outer(t_held) {
    t_held = this;
    t_heldTexts = &m_texts;
}

HeldMessages::~HeldMessages() {
    // Restored before the loop: otherwise AfxMessageBox would append to the list being walked.
    t_held = m_outer;
    t_heldTexts = m_outer ? &m_outer->m_texts : nullptr;
    for (const std::string& text : m_texts)
        AfxMessageBox(text);
}
