// libpq, loaded when the organisation's record is first reached: a run without a fleet never
// maps it, nor the TLS, Kerberos and LDAP libraries behind it (most of a run's memory
// otherwise, paid once per station slot).
#pragma once

#include <libpq-fe.h>

#include <string>

namespace zx917 {

struct PqLibrary {
    decltype(&::PQconninfoParse) conninfoParse;
    decltype(&::PQconninfoFree) conninfoFree;
    decltype(&::PQfreemem) freemem;
    decltype(&::PQconnectdbParams) connectdbParams;
    decltype(&::PQstatus) status;
    decltype(&::PQerrorMessage) errorMessage;
    decltype(&::PQfinish) finish;
    decltype(&::PQexec) exec;
    decltype(&::PQexecParams) execParams;
    decltype(&::PQresultStatus) resultStatus;
    decltype(&::PQntuples) ntuples;
    decltype(&::PQgetvalue) getvalue;
    decltype(&::PQgetlength) getlength;
    decltype(&::PQgetisnull) getisnull;
    decltype(&::PQclear) clear;
};

// The library, loaded at the first call; nullptr when it cannot be (why says so).
const PqLibrary* LoadPq(std::string& why);
// The loaded library: only after LoadPq has returned it.
const PqLibrary& Pq();

}  // namespace zx917
