// The program's message box, reached through a replaceable handler: the window shows a box
// titled with the application title, the headless renderer prints to stderr, and tests
// capture the text.
#pragma once

#include <functional>
#include <string>

constexpr unsigned MB_OK = 0;

using MessageHandler = std::function<void(const std::string& utf8Text)>;

// Installs `handler` and returns the one it replaces. An empty handler restores the default,
// which writes the text to stderr.
MessageHandler SetMessageHandler(MessageHandler handler);

// Shows `utf8Text` with an OK button and returns when the user has acknowledged it.
int AfxMessageBox(const std::string& utf8Text, unsigned type = MB_OK);
