// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The certificate authorities that mail connections trust. Without a word from the
// environment that is the system's store, as libcurl and Qt each find it. SSL_CERT_FILE, the
// variable OpenSSL itself reads for its default store, names a PEM bundle that replaces it;
// it is honoured here for both libcurl and Qt's TLS, so the two never trust differently.

#include <QString>

namespace qn
{

// The bundle SSL_CERT_FILE names, or empty for the system's own store.
QString caBundleOverride();

} // namespace qn
