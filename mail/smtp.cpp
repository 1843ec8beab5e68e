#include "mail/smtp.h"

#include <QRegularExpression>
#include <QSysInfo>

#include <curl/curl.h>

#include <algorithm>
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

// Bytes that would end the command, or close the path and add parameters after it.
bool hasForbiddenByte(const QByteArray& s)
{
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b >= 0x7F || c == '<' || c == '>') return true;
    }
    return false;
}

int abortWhenStopped(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* limits = static_cast<const WaitLimits*>(user);
    return limits->isCancelled() || limits->whole.hasExpired() ? 1 : 0;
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
                    const QByteArray& rcptTo, const QByteArray& message, int stepTimeoutMs,
                    WaitLimits limits)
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
        r.detail = QStringLiteral("an address holds a byte SMTP cannot carry there");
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
    curl_easy_setopt(c.h, CURLOPT_CONNECTTIMEOUT_MS, long(stepTimeoutMs));
    // Each reply of the server within one step's time, whole seconds as libcurl counts them.
    curl_easy_setopt(c.h, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     long(std::max(1, (stepTimeoutMs + 999) / 1000)));
    // A server that stops taking the message ends the send after one step without progress.
    curl_easy_setopt(c.h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c.h, CURLOPT_LOW_SPEED_TIME, long(std::max(1, (stepTimeoutMs + 999) / 1000)));
    curl_easy_setopt(c.h, CURLOPT_FORBID_REUSE, 1L);
    // The whole send's time and the cancel, looked at while libcurl waits.
    if (!limits.whole.isForever())
        curl_easy_setopt(c.h, CURLOPT_TIMEOUT_MS,
                         long(std::max<qint64>(1, limits.whole.remainingTime())));
    curl_easy_setopt(c.h, CURLOPT_XFERINFOFUNCTION, abortWhenStopped);
    curl_easy_setopt(c.h, CURLOPT_XFERINFODATA, &limits);
    curl_easy_setopt(c.h, CURLOPT_NOPROGRESS, 0L);

    const CURLcode code = limits.isCancelled() ? CURLE_ABORTED_BY_CALLBACK : curl_easy_perform(c.h);
    r.curlCode = int(code);
    curl_easy_getinfo(c.h, CURLINFO_RESPONSE_CODE, &r.responseCode);
    r.ok = code == CURLE_OK;
    if (!r.ok) {
        r.cancelled = limits.isCancelled();
        r.wholeTimedOut = !r.cancelled && limits.whole.hasExpired();
        r.detail = QString::fromUtf8(error[0] ? error : curl_easy_strerror(code));
        if (r.responseCode) r.detail += QStringLiteral(" (server reply %1)").arg(r.responseCode);
        if (r.wholeTimedOut)
            r.detail += QStringLiteral(": the whole send took longer than its limit");
    }
    return r;
}

} // namespace qn
