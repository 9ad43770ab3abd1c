/*
 * Sends each message text to one replaceable handler shared by the whole process.
 */
#include "scene/MessageBox.h"

#include <cstdio>
#include <utility>

namespace {

void WriteToStderr(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

MessageHandler& Handler() {
    // Made at first use, so a message sent during static initialisation still finds a handler.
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
    Handler()(utf8Text);
    return 1; // IDOK
}
