// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/smtp.h"

#include "core/settings.h"
#include "platform/castore.h"

#include <QFile>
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

// OpenSSL's verification results (x509_vfy.h) that say why a certificate was refused; libcurl
// hands them on as CURLINFO_SSL_VERIFYRESULT.
CertProblem certProblemOf(long verifyResult, const QString& detail)
{
    switch (verifyResult) {
    case 9: // X509_V_ERR_CERT_NOT_YET_VALID
        return CertProblem::NotYetValid;
    case 10: // X509_V_ERR_CERT_HAS_EXPIRED
        return CertProblem::Expired;
    case 2:  // X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT
    case 18: // X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT
    case 19: // X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN
    case 20: // X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY
    case 21: // X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE
        return CertProblem::UnknownIssuer;
    case 62: // X509_V_ERR_HOSTNAME_MISMATCH
    case 64: // X509_V_ERR_IP_ADDRESS_MISMATCH
        return CertProblem::NameMismatch;
    case 0:
    case 1: // X509_V_ERR_UNSPECIFIED
        // The chain was good; libcurl then compares the host name itself and says so.
        if (detail.contains(QLatin1String("subject name")) ||
            detail.contains(QLatin1String("host name")))
            return CertProblem::NameMismatch;
        return CertProblem::Other;
    default:
        return CertProblem::Other;
    }
}

// Watches the commands libcurl sends (never their arguments, which may carry the log-on) to
// tell the progress window when the TLS handshake begins and ends.
struct StepWatch {
    const SmtpTlsStep* report = nullptr;
    bool tls = false;

    void set(bool on)
    {
        if (tls == on) return;
        tls = on;
        if (report && *report) (*report)(on);
    }
};

int watchCommands(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    if (type != CURLINFO_HEADER_OUT) return 0;
    auto* watch = static_cast<StepWatch*>(user);
    const QByteArrayView line(data, qsizetype(std::min<size_t>(size, 8)));
    if (line.startsWith("STARTTLS"))
        watch->set(true);
    else if (line.startsWith("EHLO") || line.startsWith("HELO"))
        watch->set(false);
    return 0;
}

} // namespace

SmtpResult smtpSend(const QString& host, int port, const QByteArray& mailFrom,
                    const QByteArray& rcptTo, const QByteArray& message, int stepTimeoutMs,
                    WaitLimits limits)
{
    SmtpServer server;
    server.host = host;
    server.port = port;
    return smtpSend(server, mailFrom, rcptTo, message, stepTimeoutMs, limits);
}

SmtpResult smtpSend(const SmtpServer& server, const QByteArray& mailFrom, const QByteArray& rcptTo,
                    const QByteArray& message, int stepTimeoutMs, WaitLimits limits,
                    const SmtpTlsStep& onTlsStep)
{
    SmtpResult r;
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    const QString& host = server.host;
    const int port = server.port;
    // What goes into the URL: a host name or an address, nothing that would change its parts.
    static const QRegularExpression hostChars(QStringLiteral("^[A-Za-z0-9._:\\-\\[\\]]+$"));
    if (!hostChars.match(host).hasMatch() || port <= 0 || port > 65535) {
        r.failure = SmtpFailure::BadInput;
        r.detail = QStringLiteral("not a usable SMTP server: \"%1\" port %2").arg(host).arg(port);
        return r;
    }
    if (hasForbiddenByte(mailFrom) || hasForbiddenByte(rcptTo)) {
        r.failure = SmtpFailure::BadInput;
        r.detail = QStringLiteral("an address holds a byte SMTP cannot carry there");
        return r;
    }
    const bool implicitTls = server.security == kSmtpImplicitTls;
    const bool ipv6 = host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['));
    const QByteArray url = (implicitTls ? "smtps://" : "smtp://") +
                           (ipv6 ? "[" + host.toLatin1() + "]" : host.toLatin1()) + ":" +
                           QByteArray::number(port) + "/" + helloName();
    const QByteArray from = "<" + mailFrom + ">";
    const QByteArray to = "<" + rcptTo + ">";
    const QByteArray caBundle = QFile::encodeName(caBundleOverride());

    CurlHandle c;
    if (!c.h) {
        r.curlCode = CURLE_FAILED_INIT;
        r.failure = SmtpFailure::Other;
        r.detail = QStringLiteral("libcurl could not start");
        return r;
    }
    c.rcpt = curl_slist_append(nullptr, to.constData());
    Upload upload{&message};
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c.h, CURLOPT_URL, url.constData());
    curl_easy_setopt(c.h, CURLOPT_PROTOCOLS_STR, implicitTls ? "smtps" : "smtp");
    if (server.security == kSmtpStartTls)
        // Every step after the greeting under TLS; a server without STARTTLS ends the send.
        curl_easy_setopt(c.h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(c.h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c.h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caBundle.isEmpty()) curl_easy_setopt(c.h, CURLOPT_CAINFO, caBundle.constData());
    if (server.auth) {
        curl_easy_setopt(c.h, CURLOPT_USERNAME, server.user.constData());
        curl_easy_setopt(c.h, CURLOPT_PASSWORD, server.password.constData());
    }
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
    StepWatch watch{&onTlsStep};
    if (onTlsStep) {
        // The debug hook only sees the commands; nothing is printed.
        curl_easy_setopt(c.h, CURLOPT_DEBUGFUNCTION, watchCommands);
        curl_easy_setopt(c.h, CURLOPT_DEBUGDATA, &watch);
        curl_easy_setopt(c.h, CURLOPT_VERBOSE, 1L);
        if (implicitTls) watch.set(true);
    }

    const CURLcode code = limits.isCancelled() ? CURLE_ABORTED_BY_CALLBACK : curl_easy_perform(c.h);
    r.curlCode = int(code);
    curl_easy_getinfo(c.h, CURLINFO_RESPONSE_CODE, &r.responseCode);
    r.ok = code == CURLE_OK;
    if (!r.ok) {
        r.cancelled = limits.isCancelled();
        r.wholeTimedOut = !r.cancelled && limits.whole.hasExpired();
        r.detail = QString::fromUtf8(error[0] ? error : curl_easy_strerror(code));
        switch (code) {
        case CURLE_USE_SSL_FAILED:
            r.failure = SmtpFailure::StartTlsNotOffered;
            break;
        case CURLE_PEER_FAILED_VERIFICATION: {
            long verifyResult = 0;
            curl_easy_getinfo(c.h, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
            r.failure = SmtpFailure::Certificate;
            r.cert = certProblemOf(verifyResult, r.detail);
            break;
        }
        case CURLE_SSL_CONNECT_ERROR:
            r.failure = SmtpFailure::Tls;
            break;
        case CURLE_LOGIN_DENIED:
            r.failure = SmtpFailure::AuthRefused;
            break;
        default:
            r.failure = SmtpFailure::Other;
            break;
        }
        if (r.responseCode) r.detail += QStringLiteral(" (server reply %1)").arg(r.responseCode);
        if (r.wholeTimedOut)
            r.detail += QStringLiteral(": the whole send took longer than its limit");
    }
    return r;
}

} // namespace qn
