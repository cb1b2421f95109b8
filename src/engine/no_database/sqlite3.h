#pragma once
// For targets built without SQLite (a browser has no file for it): the part of SQLite's
// interface that the store uses, with SQLite's own numbers. Every open fails with
// SQLITE_CANTOPEN, so the store keeps its settings in memory, as it does for a file it
// cannot open. Linked in place of SQLite by cmake/dependencies.cmake.
#include <cstdint>

extern "C" {

struct sqlite3;
struct sqlite3_stmt;
typedef void (*sqlite3_destructor_type)(void*);
typedef int (*sqlite3_callback)(void*, int, char**, char**);

#define SQLITE_OK 0
#define SQLITE_BUSY 5
#define SQLITE_LOCKED 6
#define SQLITE_READONLY 8
#define SQLITE_CORRUPT 11
#define SQLITE_CANTOPEN 14
#define SQLITE_NOTADB 26
#define SQLITE_ROW 100
#define SQLITE_DONE 101
#define SQLITE_OPEN_READWRITE 0x00000002
#define SQLITE_OPEN_CREATE 0x00000004
#define SQLITE_OPEN_NOFOLLOW 0x01000000
#define SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE 1006
#define SQLITE_PREPARE_PERSISTENT 0x01
#define SQLITE_STATIC ((sqlite3_destructor_type)0)
#define SQLITE_TRANSIENT ((sqlite3_destructor_type)-1)

int sqlite3_open_v2(const char* filename, sqlite3** db, int flags, const char* vfs);
int sqlite3_close(sqlite3* db);
const char* sqlite3_errmsg(sqlite3* db);
const char* sqlite3_errstr(int code);
int sqlite3_extended_result_codes(sqlite3* db, int on);
int sqlite3_busy_timeout(sqlite3* db, int ms);
int sqlite3_db_config(sqlite3* db, int op, ...);
int sqlite3_db_readonly(sqlite3* db, const char* name);
int sqlite3_get_autocommit(sqlite3* db);
int sqlite3_exec(sqlite3* db, const char* sql, sqlite3_callback callback, void* arg, char** error);
int sqlite3_prepare_v2(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** statement,
                       const char** tail);
int sqlite3_prepare_v3(sqlite3* db, const char* sql, int bytes, unsigned int flags,
                       sqlite3_stmt** statement, const char** tail);
int sqlite3_step(sqlite3_stmt* statement);
int sqlite3_reset(sqlite3_stmt* statement);
int sqlite3_finalize(sqlite3_stmt* statement);
int sqlite3_clear_bindings(sqlite3_stmt* statement);
int sqlite3_bind_text(sqlite3_stmt* statement, int index, const char* text, int bytes,
                      sqlite3_destructor_type destructor);
int sqlite3_bind_int64(sqlite3_stmt* statement, int index, std::int64_t value);
const unsigned char* sqlite3_column_text(sqlite3_stmt* statement, int column);
int sqlite3_column_bytes(sqlite3_stmt* statement, int column);
int sqlite3_column_int(sqlite3_stmt* statement, int column);
std::int64_t sqlite3_column_int64(sqlite3_stmt* statement, int column);
}
