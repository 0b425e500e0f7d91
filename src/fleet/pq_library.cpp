#include "fleet/pq_library.h"

#include <dlfcn.h>

namespace zx917 {

namespace {

struct Loaded {
    PqLibrary library{};
    std::string error;  // empty when every function was found
};

template <typename F>
bool find(void* handle, const char* name, F& into, std::string& error) {
    into = reinterpret_cast<F>(::dlsym(handle, name));
    if (into == nullptr && error.empty()) error = std::string("libpq has no ") + name;
    return into != nullptr;
}

const Loaded& loaded() {
    static const Loaded once = [] {
        Loaded l;
        // Kept for the process's life: the connections hold its code.
        void* handle = ::dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* e = ::dlerror();
            l.error = std::string("libpq cannot be loaded: ") + (e ? e : "not found");
            return l;
        }
        PqLibrary& p = l.library;
        find(handle, "PQconninfoParse", p.conninfoParse, l.error);
        find(handle, "PQconninfoFree", p.conninfoFree, l.error);
        find(handle, "PQfreemem", p.freemem, l.error);
        find(handle, "PQconnectdbParams", p.connectdbParams, l.error);
        find(handle, "PQstatus", p.status, l.error);
        find(handle, "PQerrorMessage", p.errorMessage, l.error);
        find(handle, "PQfinish", p.finish, l.error);
        find(handle, "PQexec", p.exec, l.error);
        find(handle, "PQexecParams", p.execParams, l.error);
        find(handle, "PQresultStatus", p.resultStatus, l.error);
        find(handle, "PQntuples", p.ntuples, l.error);
        find(handle, "PQgetvalue", p.getvalue, l.error);
        find(handle, "PQgetlength", p.getlength, l.error);
        find(handle, "PQgetisnull", p.getisnull, l.error);
        find(handle, "PQclear", p.clear, l.error);
        return l;
    }();
    return once;
}

}  // namespace

const PqLibrary* LoadPq(std::string& why) {
    const Loaded& l = loaded();
    if (!l.error.empty()) {
        why = l.error;
        return nullptr;
    }
    return &l.library;
}

const PqLibrary& Pq() {
    return loaded().library;
}

}  // namespace zx917
