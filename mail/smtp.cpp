#include "mail/smtp.h"

#include <QRegularExpression>
#include <QSysInfo>

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace qn
{
namespace
{

struct Upload {
    const QByteArray* data;
    qsizetype pos = 0;
};

size_t readUpload(char* buffer, size_t size, size_t count, void* user)
{
    auto* u = static_cast<Upload*>(user);
    const size_t n = std::min(size * count, size_t(u->data->size() - u->pos));
    std::memcpy(buffer, u->data->constData() + u->pos, n);
    u->pos += qsizetype(n);
    return n;
}

bool hasForbiddenByte(const QByteArray& s)
{
    return s.contains('\r') || s.contains('\n') || s.contains('\0');
}

// The name we greet with: this machine's, when it is a plain host name.
QByteArray helloName()
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9.-]+$"));
    const QString name = QSysInfo::machineHostName();
    return plain.match(name).hasMatch() ? name.toLatin1() : QByteArray("localhost");
}

struct CurlHandle {
    CURL* h = curl_easy_init();
    curl_slist* rcpt = nullptr;
    ~CurlHandle()
    {
        curl_slist_free_all(rcpt);
        if (h) curl_easy_cleanup(h);
    }
};

} // namespace

SmtpResult smtpSend(const QString& host, int port, const QByteArray& mailFrom,
                    const QByteArray& rcptTo, const QByteArray& message, int connectTimeoutSec)
{
    SmtpResult r;
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    // What goes into the URL: a host name or an address, nothing that would change its parts.
    static const QRegularExpression hostChars(QStringLiteral("^[A-Za-z0-9._:\\-\\[\\]]+$"));
    if (!hostChars.match(host).hasMatch() || port <= 0 || port > 65535) {
        r.detail = QStringLiteral("not a usable SMTP server: \"%1\" port %2").arg(host).arg(port);
        return r;
    }
    if (hasForbiddenByte(mailFrom) || hasForbiddenByte(rcptTo)) {
        r.detail = QStringLiteral("an address holds a line break");
        return r;
    }
    const bool ipv6 = host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['));
    const QByteArray url = "smtp://" + (ipv6 ? "[" + host.toLatin1() + "]" : host.toLatin1()) +
                           ":" + QByteArray::number(port) + "/" + helloName();
    const QByteArray from = "<" + mailFrom + ">";
    const QByteArray to = "<" + rcptTo + ">";

    CurlHandle c;
    if (!c.h) {
        r.curlCode = CURLE_FAILED_INIT;
        r.detail = QStringLiteral("libcurl could not start");
        return r;
    }
    c.rcpt = curl_slist_append(nullptr, to.constData());
    Upload upload{&message};
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c.h, CURLOPT_URL, url.constData());
    curl_easy_setopt(c.h, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(c.h, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c.h, CURLOPT_MAIL_RCPT, c.rcpt);
    curl_easy_setopt(c.h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c.h, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(c.h, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c.h, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    curl_easy_setopt(c.h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c.h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c.h, CURLOPT_CONNECTTIMEOUT, long(connectTimeoutSec));
    // A server that stops answering ends the send after a minute without progress.
    curl_easy_setopt(c.h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c.h, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(c.h, CURLOPT_FORBID_REUSE, 1L);

    const CURLcode code = curl_easy_perform(c.h);
    r.curlCode = int(code);
    curl_easy_getinfo(c.h, CURLINFO_RESPONSE_CODE, &r.responseCode);
    r.ok = code == CURLE_OK;
    if (!r.ok) {
        r.detail = QString::fromUtf8(error[0] ? error : curl_easy_strerror(code));
        if (r.responseCode) r.detail += QStringLiteral(" (server reply %1)").arg(r.responseCode);
    }
    return r;
}

} // namespace qn
