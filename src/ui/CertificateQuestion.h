#pragma once

// The question about a companion certificate the system's store does not vouch for, put to the
// user on the GUI thread while the services stay free of windows.

#include "data/CompanionClient.h"

namespace vx {

class Messages;

// Runs `confirm` on the application's GUI thread: directly when called there, otherwise the
// calling worker waits for the answer.
CertificateConfirmation OnGuiThread(CertificateConfirmation confirm);

// Asks through `messages` (the program's message window) whether to trust the certificate,
// from whatever thread the companion call runs on. `messages` must outlive the returned hook.
CertificateConfirmation AskAboutCertificate(Messages& messages);

} // namespace vx
