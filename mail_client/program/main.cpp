// tolvane-mail: the mail client, shown to the user as "Mail".
#include "mail_client/mail_client_program.h"
#include "platform/foundation/process_end.h"

int main(int argc, char** argv) {
    // The process ends without destroying its statics: the extension it hosts has worker
    // threads of its own, out of this program's sight, that may still run as it ends.
    tolvane::ProcessEnd::finish(tolvane::mail_client::runMailClient(argc, argv));
}
