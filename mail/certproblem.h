// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Why a mail server's certificate was not accepted. Verification is never turned off: each
// of these ends the connection before anything else is sent.

namespace qn
{

enum class CertProblem {
    None,
    Expired,
    NotYetValid,
    UnknownIssuer, // no trusted authority vouches for it (self-signed included)
    NameMismatch,  // made out for another host name
    Other,
};

} // namespace qn
