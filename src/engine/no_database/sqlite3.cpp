/*
 * Answers the SQLite calls with constants. Opening, preparing, binding, stepping and executing
 * fail with SQLITE_CANTOPEN, while configuration and clean-up calls report SQLITE_OK, so a
 * caller's shutdown path runs through without errors. No function reads the handle it is given,
 * and the one static object behind an open exists only to have an address.
 */
#include "sqlite3.h"

// No database exists here: an open answers SQLITE_CANTOPEN and hands back a handle whose
// message says why; nothing else is ever reached with a handle of its own.
struct sqlite3 {};

namespace {
sqlite3 no_database;
constexpr const char* why = "this build of the game keeps no settings file";
}  // namespace

extern "C" {

// The handle is set even though the open fails, as SQLite itself does, so a caller can ask
// sqlite3_errmsg for the reason and then close it. Nothing is allocated, so sqlite3_close has
// nothing to free and repeated opens share the same handle.
int sqlite3_open_v2(const char*, sqlite3** db, int, const char*) {
    *db = &no_database;
    return SQLITE_CANTOPEN;
}
int sqlite3_close(sqlite3*) {
    return SQLITE_OK;
}
const char* sqlite3_errmsg(sqlite3*) {
    return why;
}
const char* sqlite3_errstr(int) {
    return why;
}
int sqlite3_extended_result_codes(sqlite3*, int) {
    return SQLITE_OK;
}
int sqlite3_busy_timeout(sqlite3*, int) {
    return SQLITE_OK;
}
int sqlite3_db_config(sqlite3*, int, ...) {
    return SQLITE_OK;
}
int sqlite3_db_readonly(sqlite3*, const char*) {
    return 1;
}
// Nonzero means autocommit is on, that is, no transaction is open to roll back.
int sqlite3_get_autocommit(sqlite3*) {
    return 1;
}
int sqlite3_exec(sqlite3*, const char*, sqlite3_callback, void*, char**) {
    return SQLITE_CANTOPEN;
}
// The statement is nulled on failure, so a caller that finalizes it regardless passes null, which
// sqlite3_finalize accepts.
int sqlite3_prepare_v2(sqlite3*, const char*, int, sqlite3_stmt** statement, const char**) {
    *statement = nullptr;
    return SQLITE_CANTOPEN;
}
int sqlite3_prepare_v3(sqlite3*, const char*, int, unsigned int, sqlite3_stmt** statement,
                       const char**) {
    *statement = nullptr;
    return SQLITE_CANTOPEN;
}
int sqlite3_step(sqlite3_stmt*) {
    return SQLITE_CANTOPEN;
}
int sqlite3_reset(sqlite3_stmt*) {
    return SQLITE_OK;
}
int sqlite3_finalize(sqlite3_stmt*) {
    return SQLITE_OK;
}
int sqlite3_clear_bindings(sqlite3_stmt*) {
    return SQLITE_OK;
}
int sqlite3_bind_text(sqlite3_stmt*, int, const char*, int, sqlite3_destructor_type) {
    return SQLITE_CANTOPEN;
}
int sqlite3_bind_int64(sqlite3_stmt*, int, std::int64_t) {
    return SQLITE_CANTOPEN;
}
const unsigned char* sqlite3_column_text(sqlite3_stmt*, int) {
    return nullptr;
}
int sqlite3_column_bytes(sqlite3_stmt*, int) {
    return 0;
}
int sqlite3_column_int(sqlite3_stmt*, int) {
    return 0;
}
std::int64_t sqlite3_column_int64(sqlite3_stmt*, int) {
    return 0;
}
}
