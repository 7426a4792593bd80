// Saved progress under SIGKILL: a child process plays frames that write
// money, fuel, positions and purchases through the real store file and the
// runtime's per-frame commit, and is killed at random moments, many times.
// After each kill the store must open, be intact, and hold exactly the
// values of the last frame that ended (or of the one that was ending).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <thread>

#include "platform/store/pref_store.h"
#include "platform/scene/runtime.h"
#include "state/keys.h"
#include "platform/temp_files.h"

namespace truck {
namespace {

namespace fs = std::filesystem;

constexpr int kParts = 24;  // garage parts bought in turn, one every third frame

std::string partKey(int k) { return "part" + std::to_string(k); }

// The values frame f writes: each a pure function of f, so the parent can
// tell what every key must hold after any frame without seeing the child.
void writeFrame(PrefStore& s, int32_t f) {
  s.setInt("frame", f);
  s.setInt(keys::kTotalMoney, 1000 + f * 25);
  s.setInt(keys::kComplatedLevel, f / 40);
  s.setFloat(keys::kFuel, 100.f - static_cast<float>(f % 1000) * 0.1f);
  s.setString(keys::kDriverName, "driver " + std::to_string(f));
  // A long text of changing length, so frames span several pages.
  s.setString("notes", std::string(200 + static_cast<size_t>(f % 3000), static_cast<char>('a' + f % 26)));
  if (f % 3 == 0) s.setInt(partKey(f / 3 % kParts), f);
  if (f % 11 == 0) s.deleteKey("boost");
  else s.setInt("boost", f);
}

void writePlacement(PrefStore& s, int32_t f) {
  s.setFloat(keys::kTruckPosX, static_cast<float>(f % 4096) * 0.25f);
  s.setFloat(keys::kTruckPosY, 0.5f);
  s.setFloat(keys::kTruckPosZ, -static_cast<float>(f % 977) * 1.5f);
  s.setFloat(keys::kTruckRotY, static_cast<float>(f % 360));
}

// Every key and value the store holds after frames 1..m.
std::map<std::string, PrefValue> expectedAfter(int32_t m) {
  std::map<std::string, PrefValue> out;
  if (m <= 0) return out;
  auto store = PrefStore::inMemory();
  // The last few frames decide everything: a part is rewritten every 3 * kParts frames.
  for (int32_t f = std::max(1, m - 3 * kParts); f <= m; ++f) {
    writeFrame(*store, f);
    writePlacement(*store, f);
  }
  for (auto& [k, v] : store->entries()) out.emplace(k, v);
  return out;
}

// The game side: one frame's progress in update(), the truck's placement in
// lateUpdate(), both committed by the runtime at the end of the frame.
class ProgressWriter : public GameScript {
 public:
  int32_t frame = 0;
  void update() override { writeFrame(runtime().store(), ++frame); }
  void lateUpdate() override { writePlacement(runtime().store(), frame); }
};

// Plays frames until killed, sending each frame's number down the pipe once
// the frame, and so its commit, has ended.
[[noreturn]] void runChild(const fs::path& file, int fd) {
  try {
    Runtime::Options o;
    o.store = PrefStore::openFile(file);
    Runtime rt(std::move(o));
    auto scene = std::make_unique<Scene>(rt, "Crash");
    auto& writer = scene->createNode("Writer").add<ProgressWriter>();
    writer.frame = rt.store().getInt("frame");
    rt.replaceScene(std::move(scene));
    for (;;) {
      rt.frame(0.02f);
      int32_t done = writer.frame;
      if (write(fd, &done, sizeof done) != sizeof done) break;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "crash test child: %s\n", e.what());
  }
  _exit(3);
}

int killCount() {
  const char* env = std::getenv("TRUCK_CRASH_KILLS");
  int n = env ? std::atoi(env) : 0;
  return n > 0 ? n : 120;
}

// Full integrity check through a connection of its own.
std::string integrity(const fs::path& file) {
  sqlite3* db = nullptr;
  std::string result = "cannot open";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return result;
}

std::string show(const PrefValue& v) {
  if (auto* i = std::get_if<int32_t>(&v)) return std::to_string(*i);
  if (auto* f = std::get_if<float>(&v)) return std::to_string(*f) + "f";
  const auto& s = std::get<std::string>(v);
  return "\"" + (s.size() > 24 ? s.substr(0, 24) + "...(" + std::to_string(s.size()) + ")" : s) + "\"";
}

TEST(ProgressCrashTest, EveryEndedFrameSurvivesSigkillAtRandomMoments) {
  testing::TempFiles tmp;
  const fs::path file = tmp.path("progress.db");
  const int kills = killCount();
  std::mt19937 rng(20240613);
  int32_t committed = 0;  // the frame the store held after the last kill
  long writesChecked = 0, earlyKills = 0, inFlightKept = 0;

  for (int round = 0; round < kills; ++round) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
      close(fds[0]);
      runChild(file, fds[1]);
    }
    close(fds[1]);

    // Mostly mid-play, some while the store is still opening (and recovering
    // the journal the last kill left).
    int32_t reported = committed;
    int32_t value = 0;
    size_t have = 0;
    auto readReports = [&](int timeoutMs) {
      pollfd p{fds[0], POLLIN, 0};
      while (poll(&p, 1, timeoutMs) > 0) {
        ssize_t n = read(fds[0], reinterpret_cast<char*>(&value) + have, sizeof value - have);
        if (n <= 0) return false;
        have += static_cast<size_t>(n);
        if (have == sizeof value) {
          reported = std::max(reported, value);
          have = 0;
          return true;
        }
      }
      return false;
    };
    bool early = rng() % 5 == 0;
    if (early) {
      ++earlyKills;
      std::this_thread::sleep_for(std::chrono::microseconds(rng() % 15000));
    } else {
      ASSERT_TRUE(readReports(30000)) << "the child ended no frame within 30 s";
      std::this_thread::sleep_for(std::chrono::microseconds(rng() % 4000));
    }
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "round " << round << ": the child ended by itself, status " << status;
    while (readReports(-1)) {
    }
    close(fds[0]);

    SCOPED_TRACE("round " + std::to_string(round) + ", last frame reported ended: " + std::to_string(reported));
    std::unique_ptr<PrefStore> store;
    try {
      store = PrefStore::openFile(file);
    } catch (const StoreError& e) {
      FAIL() << "the store does not open after a kill: " << e.what();
    }
    int32_t frame = store->getInt("frame");
    // Every ended frame is kept; at most the one being committed comes on top.
    ASSERT_GE(frame, reported);
    ASSERT_LE(frame, reported + 1);
    if (frame > reported) ++inFlightKept;
    auto want = expectedAfter(frame);
    auto entries = store->entries();
    std::map<std::string, PrefValue> got(entries.begin(), entries.end());
    for (const auto& [key, v] : want) {
      auto it = got.find(key);
      if (it == got.end()) {
        ADD_FAILURE() << key << " is missing after frame " << frame;
      } else {
        EXPECT_EQ(it->second, v) << key << " after frame " << frame << ": " << show(it->second) << ", want "
                                 << show(v);
      }
      ++writesChecked;
    }
    for (const auto& [key, v] : got)
      EXPECT_TRUE(want.count(key)) << key << " = " << show(v) << " should not exist after frame " << frame;
    store.reset();
    ASSERT_EQ(integrity(file), "ok");
    if (::testing::Test::HasFailure()) return;
    committed = frame;
  }
  EXPECT_GT(committed, 0);
  std::printf("progress crash test: %d kills survived (%ld while opening), %d frames committed, %ld in-flight "
              "frames kept, %ld stored values checked\n",
              kills, earlyKills, committed, inFlightKept, writesChecked);
}

}  // namespace
}  // namespace truck
