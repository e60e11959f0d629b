#pragma once

// vxcli print, labels and templates: the print dialog's work from a script.

#include <QString>
#include <QStringList>

#include <functional>

namespace vx {
class Tdm;
}

namespace vx::cli {

struct PrintOptions {
    QString templateName, pdf, png, printer, from, to;
    QString xlsx, html, rtf; // the other exports of the preview
    // Refuses (throws) what the windows refuse the operator: a module, then a control of it.
    std::function<void(const QString& module, const QString& control)> requireRight;
    double dpi = 0; // of --png; 0: the engine's default
};

// True for the words that lay out pages: they need fonts, so the program starts a GUI
// application (offscreen when there is no display).
bool IsPrintCommand(const QString& word);
bool NeedsGui(int argc, char** argv);

// Runs `words` (print ..., labels ..., templates ...); throws vx::Error with the reason.
// Returns -1 when the words are no such command.
int RunPrintCommand(Tdm& dm, const QStringList& words, const PrintOptions& o);

} // namespace vx::cli
