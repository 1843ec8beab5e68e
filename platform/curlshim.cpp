// SPDX-License-Identifier: GPL-3.0-or-later
// Stand-ins for the few libcurl functions the program calls, which load libcurl the first
// time one of them runs. libcurl brings some thirty libraries with it (TLS, Kerberos, LDAP,
// HTTP/2, ...); loading and linking them added about a sixth to a bare Qt program's start-up
// CPU time, and only sending mail needs them. Without libcurl every call fails the way a
// failed libcurl start does, and mail reports it.

// The header's type-checking macros would rename the definitions below.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <cstdarg>
#include <dlfcn.h>

namespace
{

struct Curl {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
};

template <typename F> void resolve(void* lib, const char* name, F& f)
{
    f = reinterpret_cast<F>(dlsym(lib, name));
}

const Curl& curl()
{
    static const Curl loaded = [] {
        Curl c;
        // Local: the library's own symbols must not meet these stand-ins.
        void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return c;
        resolve(lib, "curl_global_init", c.globalInit);
        resolve(lib, "curl_easy_init", c.easyInit);
        resolve(lib, "curl_easy_cleanup", c.easyCleanup);
        resolve(lib, "curl_easy_perform", c.easyPerform);
        resolve(lib, "curl_easy_setopt", c.easySetopt);
        resolve(lib, "curl_easy_getinfo", c.easyGetinfo);
        resolve(lib, "curl_easy_strerror", c.easyStrerror);
        resolve(lib, "curl_slist_append", c.slistAppend);
        resolve(lib, "curl_slist_free_all", c.slistFreeAll);
        return c;
    }();
    return loaded;
}

} // namespace

CURLcode curl_global_init(long flags)
{
    const auto f = curl().globalInit;
    return f ? f(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init()
{
    const auto f = curl().easyInit;
    return f ? f() : nullptr;
}

void curl_easy_cleanup(CURL* handle)
{
    if (const auto f = curl().easyCleanup) f(handle);
}

CURLcode curl_easy_perform(CURL* handle)
{
    const auto f = curl().easyPerform;
    return f ? f(handle) : CURLE_FAILED_INIT;
}

CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...)
{
    const auto f = curl().easySetopt;
    if (!f) return CURLE_FAILED_INIT;
    // The option's number says the type of its one argument.
    va_list args;
    va_start(args, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = f(handle, option, va_arg(args, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = f(handle, option, va_arg(args, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        result = f(handle, option, va_arg(args, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        result = f(handle, option, va_arg(args, curl_off_t));
    else
        result = f(handle, option, va_arg(args, void*));
    va_end(args);
    return result;
}

CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...)
{
    const auto f = curl().easyGetinfo;
    if (!f) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    const CURLcode result = f(handle, info, va_arg(args, void*));
    va_end(args);
    return result;
}

const char* curl_easy_strerror(CURLcode code)
{
    const auto f = curl().easyStrerror;
    return f ? f(code) : "libcurl.so.4 cannot be loaded";
}

curl_slist* curl_slist_append(curl_slist* list, const char* text)
{
    const auto f = curl().slistAppend;
    return f ? f(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list)
{
    if (const auto f = curl().slistFreeAll) f(list);
}
