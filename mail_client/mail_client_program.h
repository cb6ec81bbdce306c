#pragma once

namespace tolvane::mail_client {

// The whole program `tolvane-mail`:
//   tolvane-mail [--mailbox DIR] [--applications DIR] [--quit-test MODE] [FILE.eml...]
//   tolvane-mail decode ...            (see headless_decode.h)
// A second start hands its files to the running instance and ends.
int runMailClient(int argc, char** argv);

}  // namespace tolvane::mail_client
