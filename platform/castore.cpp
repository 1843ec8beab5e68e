// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/castore.h"

#include <QtGlobal>

namespace qn
{

QString caBundleOverride()
{
    return qEnvironmentVariable("SSL_CERT_FILE");
}

} // namespace qn
