// tolvane-mail: the mail client, shown to the user as "Mail".
#include "mail_client/mail_client_program.h"

int main(int argc, char** argv) {
    return tolvane::mail_client::runMailClient(argc, argv);
}
