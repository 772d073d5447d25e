// libcurl, loaded the first time the program makes a request. Linked
// directly, libcurl and the two dozen libraries it depends on (TLS, Kerberos,
// LDAP, SSH, ...) would all be loaded and relocated at every start, even by
// a run that never leaves the machine. These definitions stand in for the
// libcurl functions the program calls and forward to the real ones; when the
// library cannot be loaded, handles cannot be made and every call reports
// CURLE_FAILED_INIT.
#include <curl/curl.h>

#include <cstdarg>
#include <dlfcn.h>
#include <mutex>

#undef curl_easy_setopt
#undef curl_easy_getinfo
#undef curl_share_setopt

namespace {

struct TCurlApi {
    CURLcode (*global_init)(long);
    CURL *(*easy_init)();
    void (*easy_cleanup)(CURL *);
    void (*easy_reset)(CURL *);
    CURLcode (*easy_setopt)(CURL *, CURLoption, ...);
    CURLcode (*easy_perform)(CURL *);
    CURLcode (*easy_getinfo)(CURL *, CURLINFO, ...);
    const char *(*easy_strerror)(CURLcode);
    CURLcode (*easy_send)(CURL *, const void *, size_t, size_t *);
    CURLcode (*easy_recv)(CURL *, void *, size_t, size_t *);
    CURLSH *(*share_init)();
    CURLSHcode (*share_cleanup)(CURLSH *);
    CURLSHcode (*share_setopt)(CURLSH *, CURLSHoption, ...);
    curl_slist *(*slist_append)(curl_slist *, const char *);
    void (*slist_free_all)(curl_slist *);
};

template <class F>
bool bind(void *library, const char *name, F &function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

// The loaded library, or nullptr when it is missing or incomplete.
const TCurlApi *api()
{
    static TCurlApi a;
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [] {
        void *library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return;
        loaded = bind(library, "curl_global_init", a.global_init) && bind(library, "curl_easy_init", a.easy_init)
                 && bind(library, "curl_easy_cleanup", a.easy_cleanup) && bind(library, "curl_easy_reset", a.easy_reset)
                 && bind(library, "curl_easy_setopt", a.easy_setopt)
                 && bind(library, "curl_easy_perform", a.easy_perform)
                 && bind(library, "curl_easy_getinfo", a.easy_getinfo)
                 && bind(library, "curl_easy_strerror", a.easy_strerror)
                 && bind(library, "curl_easy_send", a.easy_send) && bind(library, "curl_easy_recv", a.easy_recv)
                 && bind(library, "curl_share_init", a.share_init)
                 && bind(library, "curl_share_cleanup", a.share_cleanup)
                 && bind(library, "curl_share_setopt", a.share_setopt)
                 && bind(library, "curl_slist_append", a.slist_append)
                 && bind(library, "curl_slist_free_all", a.slist_free_all);
    });
    return loaded ? &a : nullptr;
}

} // namespace

extern "C" {

CURLcode curl_global_init(long flags)
{
    const TCurlApi *a = api();
    return a ? a->global_init(flags) : CURLE_FAILED_INIT;
}

CURL *curl_easy_init()
{
    const TCurlApi *a = api();
    return a ? a->easy_init() : nullptr;
}

// The functions below take handles, which exist only when the library loaded.
void curl_easy_cleanup(CURL *curl)
{
    if (curl)
        api()->easy_cleanup(curl);
}

void curl_easy_reset(CURL *curl)
{
    if (curl)
        api()->easy_reset(curl);
}

// An option's number says the type of its argument.
CURLcode curl_easy_setopt(CURL *curl, CURLoption option, ...)
{
    if (!curl)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = api()->easy_setopt(curl, option, va_arg(args, long));
    else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB)
        result = api()->easy_setopt(curl, option, va_arg(args, curl_off_t));
    else // object, function and blob pointers
        result = api()->easy_setopt(curl, option, va_arg(args, void *));
    va_end(args);
    return result;
}

CURLcode curl_easy_perform(CURL *curl)
{
    return curl ? api()->easy_perform(curl) : CURLE_FAILED_INIT;
}

// Every piece of information is written through a pointer.
CURLcode curl_easy_getinfo(CURL *curl, CURLINFO info, ...)
{
    if (!curl)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    const CURLcode result = api()->easy_getinfo(curl, info, va_arg(args, void *));
    va_end(args);
    return result;
}

const char *curl_easy_strerror(CURLcode code)
{
    const TCurlApi *a = api();
    return a ? a->easy_strerror(code) : "libcurl (libcurl.so.4) could not be loaded";
}

CURLcode curl_easy_send(CURL *curl, const void *buffer, size_t length, size_t *sent)
{
    return curl ? api()->easy_send(curl, buffer, length, sent) : CURLE_FAILED_INIT;
}

CURLcode curl_easy_recv(CURL *curl, void *buffer, size_t length, size_t *received)
{
    return curl ? api()->easy_recv(curl, buffer, length, received) : CURLE_FAILED_INIT;
}

CURLSH *curl_share_init()
{
    const TCurlApi *a = api();
    return a ? a->share_init() : nullptr;
}

CURLSHcode curl_share_cleanup(CURLSH *share)
{
    return share ? api()->share_cleanup(share) : CURLSHE_INVALID;
}

CURLSHcode curl_share_setopt(CURLSH *share, CURLSHoption option, ...)
{
    if (!share)
        return CURLSHE_INVALID;
    va_list args;
    va_start(args, option);
    CURLSHcode result;
    if (option == CURLSHOPT_SHARE || option == CURLSHOPT_UNSHARE)
        result = api()->share_setopt(share, option, va_arg(args, int));
    else // lock and unlock functions, user data
        result = api()->share_setopt(share, option, va_arg(args, void *));
    va_end(args);
    return result;
}

curl_slist *curl_slist_append(curl_slist *list, const char *text)
{
    const TCurlApi *a = api();
    return a ? a->slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist *list)
{
    if (list)
        api()->slist_free_all(list);
}

} // extern "C"
