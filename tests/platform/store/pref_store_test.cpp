/*
 * Checks a store of named ints, floats and strings, from its behaviour in memory to the SQLite
 * file behind it. Writes show in reads at once and stay pending until commit(), flush() or closing
 * the store passes them on as one batch. The tests look at that path at three points: the store
 * alone, the batch a backend receives, and the file after reopening. A folder takes one writing
 * store at a time, so a test must close its store before it opens the file for writing again,
 * while readers may come in meanwhile. Raw SQLite connections play the part of other programs.
 */
#include "platform/store/pref_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <set>

namespace truck {
namespace {

namespace fs = std::filesystem;

// Gives the whole file unchanged, NULs included. A file that cannot be opened reads as an empty
// string.
std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces the whole file. The length comes from the view, so data with NULs in it is written in
// full.
void writeBytes(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A set, so two listings compare equal whatever order the system returns the names in. Subfolders
// are not entered.
std::set<std::string> listDir(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Runs SQL on the file through a connection of its own, as another program would.
void execOn(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  // err stays null when the statement succeeds, and sqlite3_free accepts null. Closing the
  // connection also gives up its locks, so a store can write afterwards.
  sqlite3_free(err);
  sqlite3_close(db);
}

// Gives each test a new folder of its own. file_ is only a path at first: nothing exists there
// until a test creates it.
class PrefStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "pref_store_test.XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters in place, so it needs the string's own
    // buffer, and dir_ can be taken only after the call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    file_ = dir_ / "prefs.db";
  }
  void TearDown() override {
    std::error_code ec;
    // A test may have taken the file's permissions away, or never made the file. The error_code
    // forms let the cleanup go on in either case instead of throwing.
    fs::permissions(file_, fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }

  fs::path dir_;
  fs::path file_;
};

TEST_F(PrefStoreTest, MissingKeyReadsAsTheDefault) {
  auto store = PrefStore::inMemory();
  EXPECT_EQ(store->getInt("totalMoney"), 0);
  EXPECT_EQ(store->getInt("coin", 7), 7);
  EXPECT_EQ(store->getFloat("Fuel"), 0.f);
  EXPECT_EQ(store->getFloat("Fuel", 50.f), 50.f);
  EXPECT_EQ(store->getString("driverName"), "");
  EXPECT_EQ(store->getString("chkSounds", "true"), "true");
  // The reads above, with and without a default, must not have created the key.
  EXPECT_FALSE(store->hasKey("totalMoney"));
}

TEST_F(PrefStoreTest, AValueReadsOnlyAsTheKindItHolds) {
  auto store = PrefStore::inMemory();
  store->setInt("i", 42);
  store->setFloat("f", 2.5f);
  store->setString("s", "text");
  // Each row holds one key and what the three getters should return for it. Nothing is converted:
  // the int 42 asked for as a float gives the default, not 42.
  struct Case {
    const char* key;
    int32_t asInt;
    float asFloat;
    const char* asString;
  };
  // Defaults passed below are -1, -1.f and "def".
  for (const Case& c : {Case{"i", 42, -1.f, "def"}, Case{"f", -1, 2.5f, "def"}, Case{"s", -1, -1.f, "text"}}) {
    SCOPED_TRACE(c.key);
    EXPECT_TRUE(store->hasKey(c.key));
    EXPECT_EQ(store->getInt(c.key, -1), c.asInt);
    EXPECT_EQ(store->getFloat(c.key, -1.f), c.asFloat);
    EXPECT_EQ(store->getString(c.key, "def"), c.asString);
  }
  // Writing another kind replaces the value and its kind.
  store->setString("i", "now text");
  EXPECT_EQ(store->getInt("i", -1), -1);
  EXPECT_EQ(store->getString("i"), "now text");
}

TEST_F(PrefStoreTest, DeletedKeysAreMissingAndEntriesListTheRestSorted) {
  auto store = PrefStore::inMemory();
  store->setInt("b", 1);
  store->setInt("a", 2);
  store->setString("c", "x");
  store->deleteKey("b");
  // Deleting a key that was never set is allowed and does nothing.
  store->deleteKey("never-set");
  EXPECT_FALSE(store->hasKey("b"));
  EXPECT_EQ(store->getInt("b", 9), 9);
  auto entries = store->entries();
  ASSERT_EQ(entries.size(), 2u);
  // "b" was set before "a", so this order comes from sorting and not from the order of writing.
  EXPECT_EQ(entries[0].first, "a");
  EXPECT_EQ(entries[1].first, "c");
  store->deleteAll();
  EXPECT_TRUE(store->entries().empty());
  EXPECT_FALSE(store->hasKey("a"));
}

// A reader that saw the same write count sees the same values: every
// change moves the count; a write that changes nothing may leave it.
TEST_F(PrefStoreTest, TheWriteCountMovesWithEveryChange) {
  auto store = PrefStore::inMemory();
  store->setInt("a", 1);
  // Committed first, so that the first step below writes a value equal to one that is no longer
  // pending.
  store->commit();
  // The steps share one store and build on each other, so their order matters: "deleted again"
  // needs the deletion before it, and "minus zero for zero" needs the 0 written for the new key.
  struct Step {
    const char* what;
    std::function<void()> act;
    bool moves;
  } steps[] = {
      {"the same int, committed", [&] { store->setInt("a", 1); }, false},
      {"another int", [&] { store->setInt("a", 2); }, true},
      {"a new key", [&] { store->setFloat("f", 0.f); }, true},
      {"minus zero for zero", [&] { store->setFloat("f", -0.f); }, true},
      {"another kind", [&] { store->setString("a", "two"); }, true},
      {"deleted", [&] { store->deleteKey("a"); }, true},
      {"deleted again", [&] { store->deleteKey("a"); }, false},
      {"a key never set deleted", [&] { store->deleteKey("never"); }, false},
      {"set after deleting", [&] { store->setString("a", "two"); }, true},
      {"all deleted", [&] { store->deleteAll(); }, true},
      {"read", [&] { (void)store->getInt("a"); }, false},
  };
  for (auto& step : steps) {
    uint64_t before = store->writeCount();
    step.act();
    // Just whether the count differs is checked; how far it moves per change is left open.
    EXPECT_EQ(store->writeCount() != before, step.moves) << step.what;
  }
}

// Records what the store hands its backend.
class RecordingBackend : public PrefBackend {
 public:
  // The store owns its backend, so the log lives outside it, where the test can still read it. The
  // log must outlive the store.
  explicit RecordingBackend(std::vector<std::vector<Change>>* log) : log_(log) {}
  // One value present from the start, for seeing that the store loads it and that later changes to
  // it are tracked.
  std::vector<std::pair<std::string, PrefValue>> loadAll() override { return {{"loaded", int32_t{5}}}; }
  void commit(const std::vector<Change>& changes) override { log_->push_back(changes); }
  void flush() override {}

 private:
  std::vector<std::vector<Change>>* log_;
};

TEST_F(PrefStoreTest, AFramesChangesReachTheBackendAsOneBatchWithTheLastActionPerKey) {
  std::vector<std::vector<PrefBackend::Change>> log;
  PrefStore store(std::make_unique<RecordingBackend>(&log));
  EXPECT_EQ(store.getInt("loaded"), 5);

  // Three ways to touch a key twice in one batch: money ends as 2, fuel is set and then removed,
  // loaded is removed and then set to another kind. In each the last action counts.
  store.setInt("money", 1);
  store.setInt("money", 2);
  store.setFloat("fuel", 3.f);
  store.deleteKey("fuel");
  store.deleteKey("loaded");
  store.setString("loaded", "back");
  EXPECT_TRUE(store.hasPending());
  store.commit();
  EXPECT_FALSE(store.hasPending());

  ASSERT_EQ(log.size(), 1u);
  std::map<std::string, std::optional<PrefValue>> got;
  // emplace reports false for a key already in the map, so a key that came twice in the batch is
  // caught here, before the map would hide it.
  for (const auto& c : log[0]) EXPECT_TRUE(got.emplace(c.key, c.value).second) << "twice: " << c.key;
  // An empty optional stands for a deletion. The one for fuel is passed on even though the backend
  // never held that key.
  std::map<std::string, std::optional<PrefValue>> want{
      {"money", PrefValue(int32_t{2})}, {"fuel", std::nullopt}, {"loaded", PrefValue(std::string("back"))}};
  EXPECT_EQ(got, want);

  // Nothing pending, or only values equal to what is committed: no transaction.
  store.commit();
  store.setInt("money", 2);
  store.setString("loaded", "back");
  EXPECT_FALSE(store.hasPending());
  store.commit();
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(PrefStoreTest, ValuesSurviveReopeningTheFile) {
  // The length is given so that the NUL in the middle is kept; the string is the three bytes a,
  // NUL, b.
  const std::string withNul("a\0b", 3);
  {
    auto store = PrefStore::openFile(file_);
    store->setInt("min", std::numeric_limits<int32_t>::min());
    store->setInt("max", std::numeric_limits<int32_t>::max());
    store->setFloat("Fuel", 37.25f);
    store->setString("driverName", "Çağrı Şoför");
    store->setString("empty", "");
    store->setString("nul", withNul);
    store->setInt("Player Score", 12);
    store->setInt("gone", 1);
    store->setInt("kind", 1);
    store->commit();
    // Changes rows that are already in the file: one must disappear, the other must change its
    // kind as well as its value.
    store->deleteKey("gone");
    store->setString("kind", "text");
    store->commit();
  }
  // The block above has closed the first store, which frees the folder and means these values can
  // come only from the file.
  auto store = PrefStore::openFile(file_);
  EXPECT_EQ(store->getInt("min"), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(store->getInt("max"), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(store->getFloat("Fuel"), 37.25f);
  EXPECT_EQ(store->getString("driverName"), "Çağrı Şoför");
  EXPECT_TRUE(store->hasKey("empty"));
  // An empty string is a value of its own and must not be taken for a missing key, which would
  // give "def".
  EXPECT_EQ(store->getString("empty", "def"), "");
  EXPECT_EQ(store->getString("nul"), withNul);
  EXPECT_EQ(store->getInt("Player Score"), 12);
  EXPECT_FALSE(store->hasKey("gone"));
  EXPECT_EQ(store->getInt("kind", -1), -1);
  EXPECT_EQ(store->getString("kind"), "text");
  // Ten keys were named above or twice written, and "gone" was deleted: min, max, Fuel,
  // driverName, empty, nul, Player Score and kind remain.
  EXPECT_EQ(store->entries().size(), 8u);
}

TEST_F(PrefStoreTest, FloatsRoundTripBitForBit) {
  // Picked for where a detour through text or a comparison by value would lose something:
  // fractions with no exact binary form, both zeros, the smallest subnormal, the ends of the
  // range, the infinities and a NaN whose payload bits count.
  const float values[] = {9.65f,
                          0.1f,
                          -0.f,
                          0.f,
                          1e-45f,
                          std::numeric_limits<float>::min(),
                          std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::lowest(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          std::bit_cast<float>(0x7fc01234u),  // NaN with a payload
                          16777216.f,
                          123456.789f};
  {
    auto store = PrefStore::openFile(file_);
    for (size_t i = 0; i < std::size(values); ++i) store->setFloat("f" + std::to_string(i), values[i]);
    store->commit();
    // -0 over a committed 0 is a change, though the two compare equal.
    store->setFloat("f3", -0.f);
    store->commit();
  }
  auto store = PrefStore::openFile(file_);
  for (size_t i = 0; i < std::size(values); ++i) {
    // Index 3 was first written as 0 and then replaced by -0 in the second commit.
    float want = i == 3 ? -0.f : values[i];
    // Compares bits, because NaN never equals itself and -0 equals 0. The default 1.f is not among
    // the values, so a lost key would show too.
    EXPECT_EQ(std::bit_cast<uint32_t>(store->getFloat("f" + std::to_string(i), 1.f)), std::bit_cast<uint32_t>(want))
        << "value " << i;
  }
}

TEST_F(PrefStoreTest, DeletingAndSettingAKeyInOneFrameCommitsTheLastAction) {
  {
    auto store = PrefStore::openFile(file_);
    store->setInt("sayi", 3);
    store->setInt("other", 1);
    store->commit();
    // Against the committed 3 and 1, sayi is deleted and then set, so it ends as 1; other is set
    // and then deleted, so it is gone; fresh comes and goes within the batch and must never reach
    // the file.
    store->deleteKey("sayi");
    store->setInt("sayi", 1);
    store->setInt("other", 2);
    store->deleteKey("other");
    store->setInt("fresh", 5);
    store->deleteKey("fresh");
    store->commit();
  }
  auto store = PrefStore::openFile(file_);
  EXPECT_EQ(store->getInt("sayi"), 1);
  EXPECT_FALSE(store->hasKey("other"));
  EXPECT_FALSE(store->hasKey("fresh"));
}

TEST_F(PrefStoreTest, DeleteAllEmptiesTheFile) {
  {
    auto store = PrefStore::openFile(file_);
    store->setInt("a", 1);
    store->setString("b", "x");
    store->commit();
    store->deleteAll();
    // Set after deleteAll() in the same batch, so the clearing must take out a and b but not this.
    store->setInt("c", 3);
    store->commit();
  }
  auto store = PrefStore::openFile(file_);
  ASSERT_EQ(store->entries().size(), 1u);
  EXPECT_EQ(store->getInt("c"), 3);
}

TEST_F(PrefStoreTest, AFailedCommitWritesNothingAndKeepsTheChangesForLater) {
  auto store = PrefStore::openFile(file_);
  store->setInt("a", 1);
  store->commit();
  // Another program makes the third write of the next batch fail.
  execOn(file_, "CREATE TRIGGER refuse BEFORE INSERT ON prefs WHEN NEW.key = 'boom' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // a and b come before the refused key, so they have been written inside the transaction when it
  // fails and must be rolled back with it.
  store->setInt("a", 2);
  store->setInt("b", 2);
  store->setInt("boom", 2);
  try {
    store->commit();
    FAIL() << "commit should have failed";
  } catch (const StoreError& e) {
    EXPECT_NE(std::string(e.what()).find(file_.string()), std::string::npos) << e.what();
  }
  EXPECT_EQ(store->getInt("a"), 2);  // memory keeps what the game wrote
  EXPECT_TRUE(store->hasPending());
  {
    // A separate reader sees what the file holds while the store is still open: a as first
    // committed, and no b.
    auto other = PrefStore::openForReading(file_);
    EXPECT_EQ(other->getInt("a"), 1);
    EXPECT_FALSE(other->hasKey("b"));
  }
  execOn(file_, "DROP TRIGGER refuse");
  // Nothing is set again: the changes kept from the failed commit are what goes through now that
  // the trigger is gone.
  store->commit();
  // Frees the folder; opening the file for writing a second time would be refused otherwise.
  store.reset();
  auto reopened = PrefStore::openFile(file_);
  EXPECT_EQ(reopened->getInt("a"), 2);
  EXPECT_EQ(reopened->getInt("b"), 2);
  EXPECT_EQ(reopened->getInt("boom"), 2);
}

TEST_F(PrefStoreTest, ACommitBlockedByAnotherWriterFailsNamingTheFile) {
  auto store = PrefStore::openFile(file_);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first
  // write.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  store->setInt("a", 1);
  try {
    store->commit();
    // ADD_FAILURE lets the test run on, so the other connection is still rolled back and closed
    // below.
    ADD_FAILURE() << "commit should have failed";
  } catch (const StoreError& e) {
    EXPECT_NE(std::string(e.what()).find(file_.string()), std::string::npos) << e.what();
  }
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // With the lock gone, the change kept from the failed attempt goes in.
  store->commit();
  EXPECT_FALSE(store->hasPending());
}

TEST_F(PrefStoreTest, FlushPutsCommittedValuesIntoTheFileItself) {
  auto store = PrefStore::openFile(file_);
  store->setInt("sayi", 4);
  // No commit() comes first, so flush() has to commit what is pending as well as move it into the
  // main file. The store stays open on purpose for the check: closing the last connection makes
  // SQLite do that move by itself.
  store->flush();
  EXPECT_FALSE(store->hasPending());
  // Read the main file alone, ignoring the WAL: the value must be there.
  sqlite3* db = nullptr;
  // immutable=1 tells SQLite that the file cannot change, so it looks at neither locks nor the
  // WAL. The parameter is understood only because SQLITE_OPEN_URI is passed.
  std::string uri = "file:" + file_.string() + "?immutable=1";
  ASSERT_EQ(sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT ival FROM prefs WHERE key = 'sayi'", -1, &s, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(s, 0), 4);
  sqlite3_finalize(s);
  sqlite3_close(db);
}

TEST_F(PrefStoreTest, AProcessKilledAfterCommitLosesNothingCommitted) {
  // The child plays the game that dies, the parent the next start. Both use the same path, since
  // the fixture made the folder before the fork.
  pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    try {
      auto store = PrefStore::openFile(file_);
      store->setInt("totalMoney", 7500);
      store->setFloat("Fuel", 42.5f);
      store->setString("plateText", "34 TR 34");
      store->commit();
      store->setInt("uncommitted", 1);
      // SIGKILL cannot be caught and runs no destructors, so the commit a store makes on closing
      // does not happen and "uncommitted" must be lost.
      raise(SIGKILL);
    } catch (...) {
    }
    // Reached only if something above threw. _exit keeps the child from running on into the
    // parent's test code, and the parent sees an exit status where it expects a signal.
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

  // Opening must also succeed although the killed process never released its hold on the folder.
  auto store = PrefStore::openFile(file_);
  EXPECT_EQ(store->getInt("totalMoney"), 7500);
  EXPECT_EQ(store->getFloat("Fuel"), 42.5f);
  EXPECT_EQ(store->getString("plateText"), "34 TR 34");
  EXPECT_FALSE(store->hasKey("uncommitted"));
}

TEST_F(PrefStoreTest, MissingFoldersAndFileAreCreated) {
  fs::path nested = dir_ / "data" / "truckgame" / "prefs.db";
  {
    auto store = PrefStore::openFile(nested);
    store->setInt("coin", 10);
  }  // the last writes are committed when the store closes
  EXPECT_TRUE(fs::is_regular_file(nested));
  EXPECT_EQ(PrefStore::openFile(nested)->getInt("coin"), 10);
}

// A real store with enough values to span several pages, for cutting short.
std::string storeBytes(const fs::path& scratch) {
  {
    auto store = PrefStore::openFile(scratch);
    // 400 values of 100 characters are 40,000 bytes before any overhead, well past the offsets the
    // damage cases cut at.
    for (int i = 0; i < 400; ++i) store->setString("key" + std::to_string(i), std::string(100, 'a' + i % 26));
  }
  // Read after the block has closed the store, which is when its pending writes are committed.
  return readBytes(scratch);
}

TEST_F(PrefStoreTest, AFileThatIsNotAUsableStoreIsRefusedAndLeftAsItWas) {
  // A fixed seed gives the same garbage in each run, so a failure can be repeated.
  std::mt19937 rng(7);
  auto garbage = [&](size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
  };
  const std::string store = storeBytes(dir_ / "scratch.db");
  // The same store as an older rollback-journal file: opening it for writing
  // would rewrite its header, so damage must be found before that.
  execOn(dir_ / "scratch.db", "PRAGMA journal_mode = DELETE");
  const std::string rollbackStore = readBytes(dir_ / "scratch.db");
  fs::remove(dir_ / "scratch.db");
  // The cases below slice at fixed offsets, and substr throws when it starts past the end of the
  // string.
  ASSERT_GT(store.size(), 8192u);

  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  // Three groups: files that were never a store, true stores cut short or overwritten inside, and
  // sound files that are foreign or barred by their permissions. An overwritten store keeps its
  // length, so its size gives nothing away.
  const Case cases[] = {
      {"text file", [](const fs::path& p) { writeBytes(p, "{\"totalMoney\": 7500}\n"); }},
      {"random bytes", [&](const fs::path& p) { writeBytes(p, garbage(8192)); }},
      {"sqlite header then garbage",
       [&](const fs::path& p) { writeBytes(p, std::string("SQLite format 3\0", 16) + garbage(8176)); }},
      {"shorter than a header", [&](const fs::path& p) { writeBytes(p, store.substr(0, 50)); }},
      {"store cut to one partial page", [&](const fs::path& p) { writeBytes(p, store.substr(0, 1000)); }},
      {"store cut in half", [&](const fs::path& p) { writeBytes(p, store.substr(0, store.size() / 2)); }},
      {"store with a page overwritten",
       [&](const fs::path& p) { writeBytes(p, store.substr(0, 4096) + garbage(4096) + store.substr(8192)); }},
      {"rollback-journal store with a page overwritten",
       [&](const fs::path& p) {
         // Bytes 8192 to 12287 are replaced, so the header at the front stays whole and the damage
         // lies further in.
         writeBytes(p, rollbackStore.substr(0, 8192) + garbage(4096) + rollbackStore.substr(12288));
       }},
      {"database of something else",
       [](const fs::path& p) { execOn(p, "CREATE TABLE scores(name TEXT, points INTEGER)"); }},
      {"unreadable",
       [&](const fs::path& p) {
         writeBytes(p, store);
         // The permissions go last, since the content could not be written after them.
         fs::permissions(p, fs::perms::none);
       }},
      {"read-only",
       [&](const fs::path& p) {
         writeBytes(p, store);
         fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file = dir_ / (std::string(c.name) + ".db");
    c.make(file);
    const std::string before = readBytes(file);
    // Taken after the case has made its file, so that file is in both listings and a difference
    // can come only from the attempt to open it.
    const auto filesBefore = listDir(dir_);
    try {
      auto opened = PrefStore::openFile(file);
      ADD_FAILURE() << "opened";
    } catch (const StoreError& e) {
      // The message has to name the file, so the player can tell which one is meant.
      EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(readBytes(file), before);
    EXPECT_EQ(listDir(dir_), filesBefore);  // no -wal or -shm left beside it
  }
}

TEST_F(PrefStoreTest, OneStorePerFolderWhileReadersReadAStoreInUseOrReadOnly) {
  auto store = PrefStore::openFile(file_);
  store->setInt("money", 5);
  store->commit();
  try {
    // The refusal holds within one process too, which is why the message below is expected to give
    // this test's own process id.
    PrefStore::openFile(file_);
    ADD_FAILURE() << "a second store opened";
  } catch (const StoreError& e) {
    EXPECT_EQ(std::string(e.what()), "data folder '" + dir_.string() + "' is in use by another copy of the game (process " +
                                         std::to_string(getpid()) + ")");
  }
  EXPECT_EQ(PrefStore::openForReading(file_)->getInt("money"), 5);
  store.reset();
  // The writing store is closed first; then the file is made read-only, so this reader has to
  // manage without writing anything.
  fs::permissions(file_, fs::perms::owner_read);
  const auto filesBefore = listDir(dir_);
  auto reader = PrefStore::openForReading(file_);
  EXPECT_EQ(reader->getInt("money"), 5);
  // Setting a value works in memory, even on a reader; the refusal comes at commit().
  reader->setInt("money", 6);
  EXPECT_THROW(reader->commit(), StoreError);
  // Closing with that change still pending must neither throw nor leave files behind.
  reader.reset();
  EXPECT_EQ(listDir(dir_), filesBefore);
  // For a reader a missing file is an empty store, and unlike openFile it must not create one.
  EXPECT_TRUE(PrefStore::openForReading(dir_ / "none.db")->entries().empty());
  EXPECT_FALSE(fs::exists(dir_ / "none.db"));
}

TEST_F(PrefStoreTest, AFolderInPlaceOfTheFileIsRefused) {
  // Something does exist at the path, so the store can neither open it nor create a file there.
  fs::create_directory(file_);
  EXPECT_THROW(PrefStore::openFile(file_), StoreError);
}

}  // namespace
}  // namespace truck
