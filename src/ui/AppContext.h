#pragma once

namespace vx {

class Tdm;
class Messages;
class Progress;
class WindowRegistry;

// What windows may ask of the main window that holds their pages.
class MainShell {
public:
    virtual ~MainShell() = default;
    // Ends the program as the close dialog's "直接退出" does.
    virtual void endApplication() = 0;
};

// What a window needs of the running program: the data module (connection and session),
// the message window, the progress strip, the main window that holds the pages, and the
// windows the program knows.
struct AppContext {
    Tdm& dm;
    Messages& messages;
    Progress* progress = nullptr;
    MainShell* main = nullptr;
    const WindowRegistry* windows = nullptr;
};

} // namespace vx
