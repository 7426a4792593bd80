// PrefStore costs: a read, and one frame's ten writes committed in one
// transaction beside the same transaction written straight to SQLite.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/store/pref_store.h"

namespace {

namespace fs = std::filesystem;

// What a driving frame writes at worst: the saved position, fuel and money.
constexpr const char* kFrameKeys[10] = {"truckPosX", "truckPosY", "truckPosZ", "truckRotX", "truckRotY",
                                        "truckRotZ", "Fuel",      "konumKayitKontrol", "totalMoney", "sayi"};
// The first seven names of kFrameKeys are written as floats and the last three as integers, so
// this number and the order of that array must change together.
constexpr int kFloatKeys = 7;

// A fresh folder, removed with the object.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "store_bench.XXXXXX").string();
    // mkdtemp fills in the six X's in place, which is why the template is a mutable string whose
    // contents then serve as the path.
    if (!mkdtemp(tmpl.data())) std::abort();
    path = tmpl;
  }
  ~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

void BM_StoreRead(benchmark::State& state) {
  // Declared before the store, so it is destroyed after it: the folder goes only once the store
  // object is gone.
  TempDir dir;
  auto store = truck::PrefStore::openFile(dir.path / "prefs.db");
  // A store about the size the game keeps.
  for (int i = 0; i < 100; ++i) store->setInt("key" + std::to_string(i), i);
  // Written as integers here, float keys included, because the loop below reads all ten with
  // getInt.
  for (const char* k : kFrameKeys) store->setInt(k, 1);
  store->commit();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store->getInt(kFrameKeys[i]));
    i = i == 9 ? 0 : i + 1;
  }
}
BENCHMARK(BM_StoreRead);

void BM_FrameCommitPrefStore(benchmark::State& state) {
  TempDir dir;
  auto store = truck::PrefStore::openFile(dir.path / "prefs.db");
  int32_t n = 0;
  for (auto _ : state) {
    // A new n gives each key a value different from the last commit's. The first pass writes 0.5,
    // 1.5 and so on to 6.5, then the integers 8, 9 and 10.
    ++n;
    for (int k = 0; k < 10; ++k) {
      if (k < kFloatKeys)
        store->setFloat(kFrameKeys[k], static_cast<float>(n) * 0.5f + static_cast<float>(k));
      else
        store->setInt(kFrameKeys[k], n + k);
    }
    store->commit();
  }
}
BENCHMARK(BM_FrameCommitPrefStore);

void check(int rc, sqlite3* db, const char* what) {
  // Opening, exec and prepare report success as SQLITE_OK, while a step reports SQLITE_DONE or
  // SQLITE_ROW, so one check serves them all.
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    std::abort();
  }
}

// The same rows, table and settings, with no store in between.
void BM_FrameCommitRawSqlite(benchmark::State& state) {
  TempDir dir;
  sqlite3* db = nullptr;
  check(sqlite3_open((dir.path / "raw.db").c_str(), &db), db, "open");
  check(sqlite3_exec(db,
                     "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
                     "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                     "ival INTEGER, fval REAL, sval TEXT) WITHOUT ROWID",
                     nullptr, nullptr, nullptr),
        db, "setup");
  sqlite3_stmt *begin, *commit, *upsert;
  // The three statements are prepared once outside the loop, so parsing SQL is no part of the
  // measured time.
  check(sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr), db, "prepare");
  check(sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr), db, "prepare");
  check(sqlite3_prepare_v2(db,
                           "INSERT INTO prefs(key, kind, ival, fval, sval) VALUES(?1, ?2, ?3, ?4, ?5) "
                           "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, ival = excluded.ival, "
                           "fval = excluded.fval, sval = excluded.sval",
                           -1, &upsert, nullptr),
        db, "prepare");
  int32_t n = 0;
  for (auto _ : state) {
    ++n;
    check(sqlite3_step(begin), db, "begin");
    sqlite3_reset(begin);
    for (int k = 0; k < 10; ++k) {
      // SQLITE_STATIC makes SQLite keep the pointer without copying the text; the keys are string
      // literals and outlive the statement. Bindings survive sqlite3_reset, so each row sets all
      // five parameters, nulls included, or it would carry over the previous row's values.
      sqlite3_bind_text(upsert, 1, kFrameKeys[k], -1, SQLITE_STATIC);
      sqlite3_bind_null(upsert, 5);
      if (k < kFloatKeys) {
        float f = static_cast<float>(n) * 0.5f + static_cast<float>(k);
        sqlite3_bind_int(upsert, 2, 1);
        // ival holds the float's exact bits and fval its numeric value: 0.5f gives 0x3F000000,
        // stored as 1056964608. Going through uint32_t keeps the widened number from turning
        // negative.
        sqlite3_bind_int64(upsert, 3, std::bit_cast<uint32_t>(f));
        sqlite3_bind_double(upsert, 4, f);
      } else {
        sqlite3_bind_int(upsert, 2, 0);
        sqlite3_bind_int64(upsert, 3, n + k);
        sqlite3_bind_null(upsert, 4);
      }
      check(sqlite3_step(upsert), db, "upsert");
      sqlite3_reset(upsert);
    }
    check(sqlite3_step(commit), db, "commit");
    sqlite3_reset(commit);
  }
  // Statements are finalized first because sqlite3_close refuses to close a connection that still
  // has some.
  sqlite3_finalize(begin);
  sqlite3_finalize(commit);
  sqlite3_finalize(upsert);
  sqlite3_close(db);
}
BENCHMARK(BM_FrameCommitRawSqlite);

}  // namespace

BENCHMARK_MAIN();
