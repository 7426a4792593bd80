#include "platform/store/pref_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <system_error>
#include <unordered_map>

namespace truck {

// The compiler's own bit cast: the WebAssembly toolchain's libc++ has no
// std::bit_cast.
template <class To, class From>
constexpr To bitCast(const From& f) noexcept {
  return __builtin_bit_cast(To, f);
}

namespace {

namespace fs = std::filesystem;

enum Kind : int { kIntKind = 0, kFloatKind = 1, kStringKind = 2 };

// Values that live only as long as the store.
class MemoryBackend final : public PrefBackend {
 public:
  std::vector<std::pair<std::string, PrefValue>> loadAll() override { return {}; }
  void commit(const std::vector<Change>&) override {}
  void flush() override {}
};

std::string quoted(const fs::path& file) { return "store file '" + file.string() + "'"; }

[[noreturn]] void failFile(const fs::path& file, std::string_view what) {
  throw StoreError(quoted(file) + ": " + std::string(what));
}

// An sqlite URI for a path: '%', '?' and '#' would otherwise be read as syntax.
std::string fileUri(const fs::path& file, std::string_view query) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : fs::absolute(file).string()) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  uri += '?';
  uri += query;
  return uri;
}

bool nonEmptyFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) && fs::file_size(p, ec) > 0;
}

// A connection that owns its handle and statements.
class Connection {
 public:
  Connection(const fs::path& file, const std::string& name, int flags) : file_(file) {
    int rc = sqlite3_open_v2(name.c_str(), &db_, flags | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) fail("cannot be opened");
  }
  ~Connection() {
    for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
    sqlite3_close(db_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* db() const { return db_; }

  [[noreturn]] void fail(std::string_view what) const {
    std::string msg(what);
    if (db_) {
      msg += " (";
      msg += sqlite3_errmsg(db_);
      msg += ')';
    }
    failFile(file_, msg);
  }

  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
      fail(std::string("cannot be read: ") + sql);
    statements_.push_back(s);
    return s;
  }

  void exec(const char* sql, std::string_view what) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(what);
  }

  // Runs a one-column query and returns its text rows.
  std::vector<std::string> column(const char* sql, std::string_view what) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) fail(what);
    std::vector<std::string> rows;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      rows.emplace_back(text ? text : "");
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) fail(what);
    return rows;
  }

 private:
  fs::path file_;
  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
};

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
    "ival INTEGER, fval REAL, sval TEXT) WITHOUT ROWID";

// Checks an existing file through a connection that cannot write, before
// anything may touch it: a store we cannot read must stay as it was.
void validateExisting(const fs::path& file, bool forWriting) {
  std::error_code ec;
  fs::file_status st = fs::status(file, ec);
  if (ec) failFile(file, "cannot be examined (" + ec.message() + ")");
  if (!fs::is_regular_file(st)) failFile(file, "is not a regular file");

  // Permission bits as well as access(): a root process passes access() on
  // any file, but a store marked read-only must still not be written.
  auto perms = st.permissions();
  using P = fs::perms;
  if (access(file.c_str(), R_OK) != 0 || (perms & (P::owner_read | P::group_read | P::others_read)) == P::none)
    failFile(file, "cannot be read (permission denied)");
  if (forWriting && (access(file.c_str(), W_OK) != 0 ||
                     (perms & (P::owner_write | P::group_write | P::others_write)) == P::none))
    failFile(file, "is read-only");

  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) failFile(file, std::string("cannot be read (") + std::strerror(errno) + ")");
  char header[100];
  ssize_t n = read(fd, header, sizeof header);
  int readErr = errno;
  close(fd);
  if (n < 0) failFile(file, std::string("cannot be read (") + std::strerror(readErr) + ")");
  // An empty file is what sqlite leaves before its first write: a new store.
  if (n == 0) return;
  if (n < static_cast<ssize_t>(sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0)
    failFile(file, "is not an SQLite database");

  // Without a journal beside it the file alone is the whole database: open it
  // immutable, so sqlite neither locks it nor creates a -wal or -shm file.
  // With one, the journal holds committed data and must be read with it.
  std::string f = file.string();
  bool journal = nonEmptyFile(f + "-wal") || nonEmptyFile(f + "-journal");
  Connection c(file, journal ? f : fileUri(file, "immutable=1"),
               SQLITE_OPEN_READONLY | (journal ? 0 : SQLITE_OPEN_URI));
  // Opening succeeds on anything; the first query is what reads the file.
  auto check = c.column("PRAGMA quick_check", "is not a valid SQLite database");
  if (check.size() != 1 || check[0] != "ok")
    failFile(file, "is corrupt (" + (check.empty() ? std::string("no result") : check[0]) + ")");
  auto tables = c.column("SELECT name FROM sqlite_schema WHERE type = 'table'", "is not a valid SQLite database");
  if (tables.empty()) return;
  if (std::find(tables.begin(), tables.end(), "prefs") == tables.end())
    failFile(file, "is an SQLite database of something else (no prefs table)");
  auto cols = c.column("SELECT name FROM pragma_table_info('prefs')", "cannot be read");
  std::set<std::string> have(cols.begin(), cols.end());
  for (const char* col : {"key", "kind", "ival", "fval", "sval"})
    if (!have.count(col)) failFile(file, std::string("has a prefs table without column ") + col);
}

std::vector<std::pair<std::string, PrefValue>> readAll(Connection& conn, const fs::path& file) {
  sqlite3_stmt* s = conn.prepare("SELECT key, kind, ival, fval, sval FROM prefs");
  std::vector<std::pair<std::string, PrefValue>> out;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    std::string key(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                    static_cast<size_t>(sqlite3_column_bytes(s, 0)));
    int64_t i = sqlite3_column_int64(s, 2);
    switch (sqlite3_column_int(s, 1)) {
      case kIntKind:
        if (i < INT32_MIN || i > INT32_MAX) failFile(file, "holds an out-of-range integer under '" + key + "'");
        out.emplace_back(std::move(key), static_cast<int32_t>(i));
        break;
      case kFloatKind:
        // The bit pattern is the value; fval is there for people reading the file.
        if (sqlite3_column_type(s, 2) == SQLITE_INTEGER)
          out.emplace_back(std::move(key), bitCast<float>(static_cast<uint32_t>(i)));
        else
          out.emplace_back(std::move(key), static_cast<float>(sqlite3_column_double(s, 3)));
        break;
      case kStringKind: {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 4));
        out.emplace_back(std::move(key), std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s, 4))));
        break;
      }
      default:
        failFile(file, "holds a value of unknown kind under '" + key + "'");
    }
  }
  sqlite3_reset(s);
  if (rc != SQLITE_DONE) conn.fail("cannot be read");
  return out;
}

// One game per data folder: an advisory lock on a file beside the store,
// which the kernel drops when the holder dies, so no stale lock survives a
// crash. The holder writes its process id into it for the refusal message.
class FolderLock {
 public:
  explicit FolderLock(const fs::path& store) : store_(store) {
    fd_ = ::open(lockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0) failFile(store, "cannot create its lock file " + lockFile().string() + " (" + std::strerror(errno) + ")");
    take();
    std::string pid = std::to_string(::getpid()) + "\n";
    // Without the id the lock still holds; only a refusal message lacks it.
    if (::ftruncate(fd_, 0) == 0 && ::pwrite(fd_, pid.data(), pid.size(), 0) < 0) return;
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Refuses when a running copy holds the folder, before the store is even
  // examined; makes no file (a store refused for its own faults leaves
  // nothing beside it).
  static void checkFree(const fs::path& store) {
    FolderLock probe(store, 0);
    probe.fd_ = ::open(probe.lockFile().c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (probe.fd_ >= 0) probe.take();
  }

 private:
  FolderLock(const fs::path& store, int) : store_(store) {}
  fs::path lockFile() const { return store_.string() + ".lock"; }

  void take() {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    int err = errno;
    char buf[32] = {};
    ssize_t n = ::pread(fd_, buf, sizeof buf - 1, 0);
    ::close(fd_);
    fd_ = -1;
    if (err != EWOULDBLOCK) failFile(store_, "cannot lock " + lockFile().string() + " (" + std::strerror(err) + ")");
    long pid = n > 0 ? std::strtol(buf, nullptr, 10) : 0;
    fs::path dir = store_.has_parent_path() ? store_.parent_path() : fs::path(".");
    throw StoreError("data folder '" + dir.string() + "' is in use by another copy of the game (" +
                     (pid > 0 ? "process " + std::to_string(pid) : std::string("process unknown")) + ")");
  }

  fs::path store_;
  int fd_ = -1;
};

// One SQLite file in WAL mode; every commit is one transaction.
class SqliteBackend final : public PrefBackend {
 public:
  explicit SqliteBackend(const fs::path& file) : file_(file) {
    std::error_code ec;
    if (file.has_parent_path() && !fs::exists(file.parent_path(), ec)) {
      fs::create_directories(file.parent_path(), ec);
      if (ec) failFile(file, "cannot create its folder (" + ec.message() + ")");
    }
    FolderLock::checkFree(file);
    bool exists = fs::exists(fs::symlink_status(file, ec));
    if (ec && ec != std::errc::no_such_file_or_directory)
      failFile(file, "cannot be examined (" + ec.message() + ")");
    if (exists) validateExisting(file, true);
    // Two copies starting at once both get here; the lock lets one through.
    lock_ = std::make_unique<FolderLock>(file);
    conn_ = std::make_unique<Connection>(file, file.string(),
                                         SQLITE_OPEN_READWRITE | (exists ? 0 : SQLITE_OPEN_CREATE));
    // sqlite silently falls back to read-only when it cannot write.
    if (sqlite3_db_readonly(conn_->db(), "main") != 0) failFile(file, "is read-only");
    sqlite3_busy_timeout(conn_->db(), 250);
    auto mode = conn_->column("PRAGMA journal_mode = WAL", "cannot be switched to WAL");
    if (mode.size() != 1 || mode[0] != "wal") failFile(file, "cannot be switched to WAL");
    conn_->exec("PRAGMA synchronous = NORMAL", "cannot be configured");
    conn_->exec(kCreateTable, "cannot be initialised");
    begin_ = conn_->prepare("BEGIN IMMEDIATE");
    commit_ = conn_->prepare("COMMIT");
    rollback_ = conn_->prepare("ROLLBACK");
    upsert_ = conn_->prepare(
        "INSERT INTO prefs(key, kind, ival, fval, sval) VALUES(?1, ?2, ?3, ?4, ?5) "
        "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, ival = excluded.ival, "
        "fval = excluded.fval, sval = excluded.sval");
    erase_ = conn_->prepare("DELETE FROM prefs WHERE key = ?1");
  }

  std::vector<std::pair<std::string, PrefValue>> loadAll() override { return readAll(*conn_, file_); }

  void commit(const std::vector<Change>& changes) override {
    if (changes.empty()) return;
    step(begin_, "cannot start a transaction");
    try {
      for (const Change& c : changes) {
        if (!c.value) {
          sqlite3_bind_text(erase_, 1, c.key.data(), static_cast<int>(c.key.size()), SQLITE_STATIC);
          step(erase_, "cannot delete a value");
          continue;
        }
        sqlite3_bind_text(upsert_, 1, c.key.data(), static_cast<int>(c.key.size()), SQLITE_STATIC);
        sqlite3_bind_null(upsert_, 3);
        sqlite3_bind_null(upsert_, 4);
        sqlite3_bind_null(upsert_, 5);
        if (auto* i = std::get_if<int32_t>(&*c.value)) {
          sqlite3_bind_int(upsert_, 2, kIntKind);
          sqlite3_bind_int64(upsert_, 3, *i);
        } else if (auto* f = std::get_if<float>(&*c.value)) {
          // Bits keep -0, NaN and every float exact; sqlite would fold some of them.
          sqlite3_bind_int(upsert_, 2, kFloatKind);
          sqlite3_bind_int64(upsert_, 3, bitCast<uint32_t>(*f));
          sqlite3_bind_double(upsert_, 4, *f);
        } else {
          const auto& str = std::get<std::string>(*c.value);
          sqlite3_bind_int(upsert_, 2, kStringKind);
          sqlite3_bind_text(upsert_, 5, str.data(), static_cast<int>(str.size()), SQLITE_STATIC);
        }
        step(upsert_, "cannot write a value");
      }
      step(commit_, "cannot commit");
    } catch (const StoreError&) {
      sqlite3_step(rollback_);
      sqlite3_reset(rollback_);
      throw;
    }
  }

  void flush() override {
    // A checkpoint syncs the WAL, copies it into the file and syncs that.
    int rc = sqlite3_wal_checkpoint_v2(conn_->db(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK) conn_->fail("cannot be flushed to disk");
  }

 private:
  void step(sqlite3_stmt* s, std::string_view what) {
    int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
      std::string msg(what);
      msg += " (";
      msg += sqlite3_errmsg(conn_->db());
      msg += ')';
      sqlite3_reset(s);
      sqlite3_clear_bindings(s);
      failFile(file_, msg);
    }
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
  }

  fs::path file_;
  std::unique_ptr<FolderLock> lock_;  // released after the connection closes
  std::unique_ptr<Connection> conn_;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* erase_ = nullptr;
};

// A store read and never written: one that another copy of the game is
// using, or a read-only file. Takes no lock and leaves no file behind.
class SqliteReader final : public PrefBackend {
 public:
  explicit SqliteReader(const fs::path& file) : file_(file) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec))) return;  // nothing saved yet
    validateExisting(file, false);
    std::string f = file.string();
    bool journal = nonEmptyFile(f + "-wal");
    conn_ = std::make_unique<Connection>(file, journal ? f : fileUri(file, "immutable=1"),
                                         SQLITE_OPEN_READONLY | (journal ? 0 : SQLITE_OPEN_URI));
    sqlite3_busy_timeout(conn_->db(), 2000);
  }
  std::vector<std::pair<std::string, PrefValue>> loadAll() override {
    if (!conn_) return {};
    auto tables = conn_->column("SELECT name FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'", "cannot be read");
    if (tables.empty()) return {};
    return readAll(*conn_, file_);
  }
  void commit(const std::vector<Change>& changes) override {
    if (!changes.empty()) failFile(file_, "was opened for reading only");
  }
  void flush() override {}

 private:
  fs::path file_;
  std::unique_ptr<Connection> conn_;
};

}  // namespace

struct PrefStore::Impl {
  // Transparent hashing lets reads look up a string_view without building a string.
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };

  // A deleted key stays as an absent entry, so a frame that deletes and sets
  // keys again reuses the node instead of allocating.
  struct Entry {
    PrefValue value;
    bool present = false;
    int32_t pending = -1;  // index of its change in `pending`, -1 when committed
  };

  std::unique_ptr<PrefBackend> backend;
  std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>> values;
  // At most one change per key: the last action of the frame wins.
  std::vector<PrefBackend::Change> pending;
  std::vector<Entry*> pendingEntries;  // map nodes never move, so pointers stay valid
  std::string saveError;               // why the last save() failed
  uint64_t writes = 0;                 // values set or deleted, ever

  const Entry* find(std::string_view key) const {
    auto it = values.find(key);
    return it != values.end() && it->second.present ? &it->second : nullptr;
  }

  template <class A, class B>
  static bool same(const A& a, const B& b) {
    // Bitwise for floats: -0 must replace 0, and a NaN may be stored again.
    if constexpr (std::is_same_v<A, float>)
      return bitCast<uint32_t>(a) == bitCast<uint32_t>(b);
    else
      return a == b;
  }

  // V is int32_t, float or std::string_view; strings reuse their capacity.
  template <class T, class V>
  void set(std::string_view key, V value) {
    auto it = values.find(key);
    if (it == values.end()) it = values.try_emplace(std::string(key)).first;
    Entry& e = it->second;
    T* cur = std::get_if<T>(&e.value);
    // A committed entry equal to the new value needs no write.
    if (e.present && e.pending < 0 && cur && same(*cur, value)) return;
    if (cur)
      *cur = value;
    else
      e.value.template emplace<T>(value);
    e.present = true;
    record(it->first, e);
  }

  void erase(Entry& e, const std::string& key) {
    if (!e.present) return;
    e.present = false;
    record(key, e);
  }

  void record(const std::string& key, Entry& e) {
    ++writes;
    std::optional<PrefValue> v;
    if (e.present) v = e.value;
    if (e.pending >= 0) {
      pending[e.pending].value = std::move(v);
      return;
    }
    e.pending = static_cast<int32_t>(pending.size());
    pending.push_back({key, std::move(v)});
    pendingEntries.push_back(&e);
  }
};

PrefStore::PrefStore(std::unique_ptr<PrefBackend> backend) : impl_(std::make_unique<Impl>()) {
  impl_->backend = std::move(backend);
  auto all = impl_->backend->loadAll();
  impl_->values.reserve(all.size());
  for (auto& [key, value] : all) {
    auto& e = impl_->values[std::move(key)];
    e.value = std::move(value);
    e.present = true;
  }
}

PrefStore::~PrefStore() {
  // The runtime commits every frame; this catches writes made after the last
  // one. A failure already reported is not reported again.
  bool known = !impl_->saveError.empty();
  if (!save() && !known) std::fprintf(stderr, "%s\n", impl_->saveError.c_str());
}

std::unique_ptr<PrefStore> PrefStore::openFile(const std::filesystem::path& file) {
  return std::make_unique<PrefStore>(std::make_unique<SqliteBackend>(file));
}

std::unique_ptr<PrefStore> PrefStore::openForReading(const std::filesystem::path& file) {
  return std::make_unique<PrefStore>(std::make_unique<SqliteReader>(file));
}

std::unique_ptr<PrefStore> PrefStore::inMemory() { return std::make_unique<PrefStore>(std::make_unique<MemoryBackend>()); }

int32_t PrefStore::getInt(std::string_view key, int32_t def) const {
  const Impl::Entry* e = impl_->find(key);
  const int32_t* v = e ? std::get_if<int32_t>(&e->value) : nullptr;
  return v ? *v : def;
}

float PrefStore::getFloat(std::string_view key, float def) const {
  const Impl::Entry* e = impl_->find(key);
  const float* v = e ? std::get_if<float>(&e->value) : nullptr;
  return v ? *v : def;
}

std::string PrefStore::getString(std::string_view key, std::string_view def) const {
  const Impl::Entry* e = impl_->find(key);
  const std::string* v = e ? std::get_if<std::string>(&e->value) : nullptr;
  return v ? *v : std::string(def);
}

bool PrefStore::hasKey(std::string_view key) const { return impl_->find(key) != nullptr; }

uint64_t PrefStore::writeCount() const { return impl_->writes; }

void PrefStore::setInt(std::string_view key, int32_t value) { impl_->set<int32_t>(key, value); }
void PrefStore::setFloat(std::string_view key, float value) { impl_->set<float>(key, value); }
void PrefStore::setString(std::string_view key, std::string_view value) { impl_->set<std::string>(key, value); }

void PrefStore::deleteKey(std::string_view key) {
  auto it = impl_->values.find(key);
  if (it != impl_->values.end()) impl_->erase(it->second, it->first);
}

void PrefStore::deleteAll() {
  for (auto& [key, e] : impl_->values) impl_->erase(e, key);
}

void PrefStore::commit() {
  if (impl_->pending.empty()) return;
  // On failure the changes stay pending, so a later commit can still land them.
  impl_->backend->commit(impl_->pending);
  for (Impl::Entry* e : impl_->pendingEntries) e->pending = -1;
  impl_->pending.clear();
  impl_->pendingEntries.clear();
}

void PrefStore::flush() {
  commit();
  impl_->backend->flush();
}

bool PrefStore::save(bool durable) {
  try {
    if (durable) flush();
    else commit();
    impl_->saveError.clear();
    return true;
  } catch (const StoreError& e) {
    impl_->saveError = e.what();
    return false;
  }
}

const std::string& PrefStore::saveError() const { return impl_->saveError; }

bool PrefStore::hasPending() const { return !impl_->pending.empty(); }

std::vector<std::pair<std::string, PrefValue>> PrefStore::entries() const {
  std::vector<std::pair<std::string, PrefValue>> out;
  for (const auto& [key, e] : impl_->values)
    if (e.present) out.emplace_back(key, e.value);
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

}  // namespace truck
