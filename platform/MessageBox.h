// The program's message box, reached through a replaceable handler: the window shows a box
// titled with the application title, the headless renderer prints to stderr, and tests
// capture the text.
#pragma once

#include <functional>
#include <string>
#include <vector>

constexpr unsigned MB_OK = 0;

using MessageHandler = std::function<void(const std::string& utf8Text)>;

// Installs `handler` and returns the one it replaces. An empty handler restores the default,
// which writes the text to stderr.
MessageHandler SetMessageHandler(MessageHandler handler);

// Shows `utf8Text` with an OK button and returns when the user has acknowledged it.
int AfxMessageBox(const std::string& utf8Text, unsigned type = MB_OK);

// While it lives, the messages of this thread wait: they are shown when it ends, unless it
// was told to drop them (a later finding makes them moot).
class HeldMessages {
public:
    HeldMessages();
    ~HeldMessages();
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;
    void Drop() { m_texts.clear(); }

private:
    std::vector<std::string> m_texts;
    HeldMessages* m_outer;
};
