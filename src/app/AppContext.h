#pragma once

namespace vx {

class Tdm;
class Messages;
class Progress;
class TfrmMain;
class WindowRegistry;

// What a window needs of the running program: the data module (connection and session),
// the message window, the progress strip, the main window that holds the pages, and the
// windows the program knows.
struct AppContext {
    Tdm& dm;
    Messages& messages;
    Progress* progress = nullptr;
    TfrmMain* main = nullptr;
    const WindowRegistry* windows = nullptr;
};

} // namespace vx
