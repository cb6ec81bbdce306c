#pragma once

#include <string>

namespace tolvane::test_support {

// A certificate authority made when the test runs, and a server certificate it signed for
// 127.0.0.1, ::1 and localhost. PEM texts; nothing is written to disk or trusted globally.
struct TestCertificates {
    std::string authorityCertificatePEM;
    std::string serverCertificatePEM;
    std::string serverPrivateKeyPEM;

    // Made once per process (key generation is the slow part).
    static const TestCertificates& shared();
    static TestCertificates make();
};

}  // namespace tolvane::test_support
