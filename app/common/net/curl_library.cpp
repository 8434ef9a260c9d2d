// libcurl is opened on its first call rather than at exec: with it come TLS, LDAP, SSH and
// Kerberos libraries (about twenty) whose loading and set-up the first frame would wait for.
// The program defines the libcurl functions it uses as forwarders to the library's own; they
// are hidden, so libcurl's calls among its own functions still reach libcurl.

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* kLibrary = "libcurl.so.4";

void* library() {
    static void* const handle = [] {
        void* h = ::dlopen(kLibrary, RTLD_LAZY | RTLD_LOCAL);
        if (h == nullptr) {
            // As a library missing at exec would: the program cannot go on without it.
            const char* error = ::dlerror();
            std::fprintf(stderr, "Velquin: %s cannot be opened: %s\n", kLibrary,
                         error != nullptr ? error : "unknown error");
            std::abort();
        }
        // Before any other call, on whichever thread comes first: libcurl's set-up is not safe
        // beside its other calls.
        auto init = reinterpret_cast<decltype(&::curl_global_init)>(::dlsym(h, "curl_global_init"));
        if (init == nullptr || init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            std::fprintf(stderr, "Velquin: %s cannot be set up\n", kLibrary);
            std::abort();
        }
        return h;
    }();
    return handle;
}

template <typename F>
F entry(const char* name) {
    void* f = ::dlsym(library(), name);
    if (f == nullptr) {
        std::fprintf(stderr, "Velquin: %s has no %s\n", kLibrary, name);
        std::abort();
    }
    return reinterpret_cast<F>(f);
}

}  // namespace

// Each forwarder looks its function up once.
#define VELQUIN_CURL_ENTRY(name) static const auto real = entry<decltype(&::name)>(#name)

#define VELQUIN_HIDDEN __attribute__((visibility("hidden")))

extern "C" {

VELQUIN_HIDDEN CURLcode curl_global_init(long flags) {
    VELQUIN_CURL_ENTRY(curl_global_init);
    return real(flags);
}

VELQUIN_HIDDEN curl_version_info_data* curl_version_info(CURLversion version) {
    VELQUIN_CURL_ENTRY(curl_version_info);
    return real(version);
}

VELQUIN_HIDDEN void curl_free(void* p) {
    VELQUIN_CURL_ENTRY(curl_free);
    real(p);
}

VELQUIN_HIDDEN CURL* curl_easy_init() {
    VELQUIN_CURL_ENTRY(curl_easy_init);
    return real();
}

VELQUIN_HIDDEN void curl_easy_cleanup(CURL* easy) {
    VELQUIN_CURL_ENTRY(curl_easy_cleanup);
    real(easy);
}

// The option's number says the type of its one value, as libcurl reads it.
VELQUIN_HIDDEN CURLcode curl_easy_setopt(CURL* easy, CURLoption option, ...) {
    VELQUIN_CURL_ENTRY(curl_easy_setopt);
    va_list args;
    va_start(args, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        result = real(easy, option, va_arg(args, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        result = real(easy, option, va_arg(args, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        result = real(easy, option, va_arg(args, void (*)()));
    } else if (option < CURLOPTTYPE_BLOB) {
        result = real(easy, option, va_arg(args, curl_off_t));
    } else {
        result = real(easy, option, va_arg(args, void*));
    }
    va_end(args);
    return result;
}

// Every piece of information is written through the one pointer given.
VELQUIN_HIDDEN CURLcode curl_easy_getinfo(CURL* easy, CURLINFO info, ...) {
    VELQUIN_CURL_ENTRY(curl_easy_getinfo);
    va_list args;
    va_start(args, info);
    void* out = va_arg(args, void*);
    va_end(args);
    return real(easy, info, out);
}

VELQUIN_HIDDEN const char* curl_easy_strerror(CURLcode code) {
    VELQUIN_CURL_ENTRY(curl_easy_strerror);
    return real(code);
}

VELQUIN_HIDDEN CURLM* curl_multi_init() {
    VELQUIN_CURL_ENTRY(curl_multi_init);
    return real();
}

VELQUIN_HIDDEN CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy) {
    VELQUIN_CURL_ENTRY(curl_multi_add_handle);
    return real(multi, easy);
}

VELQUIN_HIDDEN CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* easy) {
    VELQUIN_CURL_ENTRY(curl_multi_remove_handle);
    return real(multi, easy);
}

VELQUIN_HIDDEN CURLMcode curl_multi_cleanup(CURLM* multi) {
    VELQUIN_CURL_ENTRY(curl_multi_cleanup);
    return real(multi);
}

VELQUIN_HIDDEN CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
    VELQUIN_CURL_ENTRY(curl_multi_info_read);
    return real(multi, left);
}

VELQUIN_HIDDEN CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    VELQUIN_CURL_ENTRY(curl_multi_perform);
    return real(multi, running);
}

VELQUIN_HIDDEN CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extra[],
                                         unsigned int extraCount, int timeoutMs, int* ready) {
    VELQUIN_CURL_ENTRY(curl_multi_poll);
    return real(multi, extra, extraCount, timeoutMs, ready);
}

VELQUIN_HIDDEN CURLMcode curl_multi_wakeup(CURLM* multi) {
    VELQUIN_CURL_ENTRY(curl_multi_wakeup);
    return real(multi);
}

VELQUIN_HIDDEN CURLSH* curl_share_init() {
    VELQUIN_CURL_ENTRY(curl_share_init);
    return real();
}

// Lock and unlock functions, their user data, or a kind of data to share (an int).
VELQUIN_HIDDEN CURLSHcode curl_share_setopt(CURLSH* share, CURLSHoption option, ...) {
    VELQUIN_CURL_ENTRY(curl_share_setopt);
    va_list args;
    va_start(args, option);
    CURLSHcode result;
    switch (option) {
        case CURLSHOPT_LOCKFUNC:
            result = real(share, option, va_arg(args, curl_lock_function));
            break;
        case CURLSHOPT_UNLOCKFUNC:
            result = real(share, option, va_arg(args, curl_unlock_function));
            break;
        case CURLSHOPT_USERDATA:
            result = real(share, option, va_arg(args, void*));
            break;
        default:
            result = real(share, option, va_arg(args, int));
            break;
    }
    va_end(args);
    return result;
}

VELQUIN_HIDDEN CURLSHcode curl_share_cleanup(CURLSH* share) {
    VELQUIN_CURL_ENTRY(curl_share_cleanup);
    return real(share);
}

VELQUIN_HIDDEN struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text) {
    VELQUIN_CURL_ENTRY(curl_slist_append);
    return real(list, text);
}

VELQUIN_HIDDEN void curl_slist_free_all(struct curl_slist* list) {
    VELQUIN_CURL_ENTRY(curl_slist_free_all);
    real(list);
}

VELQUIN_HIDDEN CURLU* curl_url() {
    VELQUIN_CURL_ENTRY(curl_url);
    return real();
}

VELQUIN_HIDDEN void curl_url_cleanup(CURLU* url) {
    VELQUIN_CURL_ENTRY(curl_url_cleanup);
    real(url);
}

VELQUIN_HIDDEN CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** out, unsigned int flags) {
    VELQUIN_CURL_ENTRY(curl_url_get);
    return real(url, part, out, flags);
}

VELQUIN_HIDDEN CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* text,
                                      unsigned int flags) {
    VELQUIN_CURL_ENTRY(curl_url_set);
    return real(url, part, text, flags);
}

}  // extern "C"
