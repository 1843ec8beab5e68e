#include "platform/castore.h"

#include <QtGlobal>

namespace qn
{

QString caBundleOverride()
{
    return qEnvironmentVariable("SSL_CERT_FILE");
}

} // namespace qn
