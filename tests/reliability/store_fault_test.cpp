// The store under a failing disk, a power cut and a second copy of the game.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "platform/scene/runtime.h"
#include "platform/store/pref_store.h"
#include "platform/temp_files.h"
#include "reliability/fault_vfs.h"
#include "reliability/run_program.h"

namespace truck {
namespace {

namespace fs = std::filesystem;

// Frame f's values, each a pure function of f, with a text long enough that
// frames span pages and fill the journal towards its checkpoints.
void writeFrame(PrefStore& s, int32_t f) {
  s.setInt("frame", f);
  s.setInt("money", 1000 + f * 25);
  s.setFloat("fuel", 100.f - static_cast<float>(f % 1000) * 0.1f);
  s.setString("notes", std::string(300 + static_cast<size_t>(f % 2500), static_cast<char>('a' + f % 26)));
  if (f % 7 == 0) s.deleteKey("boost");
  else s.setInt("boost", f);
}

std::vector<std::pair<std::string, PrefValue>> after(int32_t frames) {
  auto s = PrefStore::inMemory();
  for (int32_t f = std::max(1, frames - 8); f <= frames; ++f) writeFrame(*s, f);
  return frames > 0 ? s->entries() : std::vector<std::pair<std::string, PrefValue>>{};
}

class Writer : public GameScript {
 public:
  int32_t frame = 0;
  void update() override { writeFrame(runtime().store(), ++frame); }
};

TEST(StoreFaultTest, AFullDiskNeverStopsTheGameAndTheValuesLandOnceItFrees) {
  testing::TempFiles dir;
  testing::FaultVfs vfs;
  fs::path file = dir.path("progress.db");
  {
    Runtime::Options o;
    o.store = PrefStore::openFile(file);
    Runtime rt(std::move(o));
    auto scene = std::make_unique<Scene>(rt, "Play");
    auto& writer = scene->createNode("Writer").add<Writer>();
    rt.replaceScene(std::move(scene));
    rt.frames(10, 0.02f);
    for (int code : {SQLITE_FULL, SQLITE_IOERR_WRITE}) {
      SCOPED_TRACE(code);
      uint64_t from = rt.log().total();
      vfs.failWith = code;
      rt.frames(30, 0.02f);
      EXPECT_EQ(writer.frame, code == SQLITE_FULL ? 40 : 80);
      EXPECT_EQ(rt.store().getInt("frame"), writer.frame);  // memory keeps every frame
      EXPECT_NE(rt.storeTrouble().find(file.string()), std::string::npos) << rt.storeTrouble();
      int told = 0;
      for (auto& l : rt.log().lines()) told += l.rfind("Progress cannot be saved: ", 0) == 0;
      EXPECT_EQ(told, code == SQLITE_FULL ? 1 : 2) << "told once per failure";
      {
        auto reader = PrefStore::openForReading(file);
        EXPECT_EQ(reader->getInt("frame"), code == SQLITE_FULL ? 10 : 50);
      }
      vfs.failWith = 0;
      rt.frames(10, 0.02f);
      EXPECT_TRUE(rt.storeTrouble().empty());
      EXPECT_EQ(rt.log().count("Progress saved again", from), 1);
      auto reader = PrefStore::openForReading(file);
      EXPECT_EQ(reader->entries(), after(writer.frame));
    }
    // Ending while the disk is still full: no abort, the last good frame stays.
    vfs.failWith = SQLITE_FULL;
    rt.frames(5, 0.02f);
    EXPECT_FALSE(rt.store().save(true));
    EXPECT_FALSE(rt.store().saveError().empty());
  }
  vfs.failWith = 0;
  auto reopened = PrefStore::openFile(file);
  EXPECT_EQ(reopened->entries(), after(90));
}

int powerCuts() {
  const char* env = std::getenv("TRUCK_POWER_CUTS");
  int n = env ? std::atoi(env) : 0;
  return n > 0 ? n : 30;
}

// Every write not yet synced is lost at a random point of a run of frames;
// the store must open intact holding the values of a run of frames from the
// first, up to the last frame that ended, at least up to the last flush.
TEST(StoreFaultTest, APowerCutLeavesAnIntactStoreHoldingAPrefixOfTheEndedFrames) {
  std::mt19937 rng(20261224);
  int lostSome = 0;  // runs whose cut lost ended frames: the cut must bite
  for (int run = 0; run < powerCuts(); ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    testing::TempFiles dir;
    testing::FaultVfs vfs;
    fs::path file = dir.path("progress.db");
    vfs.trackFolder(dir.dir());
    const int frames = 400;
    vfs.cutAt = std::uniform_int_distribution<long>(1, 2500)(rng);
    int32_t flushedBeforeCut = 0, endedBeforeCut = 0;
    {
      auto store = PrefStore::openFile(file);
      for (int32_t f = 1; f <= frames; ++f) {
        writeFrame(*store, f);
        // Now and then the game forces progress to disk (a purchase, a delivery).
        bool durable = std::uniform_int_distribution<int>(0, 49)(rng) == 0;
        ASSERT_TRUE(store->save(durable)) << store->saveError();
        if (!vfs.cut) {
          endedBeforeCut = f;
          if (durable) flushedBeforeCut = f;
        }
      }
    }
    vfs.restore(dir.dir());
    auto store = PrefStore::openFile(file);  // throws when not intact
    int32_t held = store->getInt("frame");
    EXPECT_GE(held, flushedBeforeCut);
    // The commit under way at the cut may have landed.
    EXPECT_LE(held, endedBeforeCut + 1);
    EXPECT_EQ(store->entries(), after(held));
    lostSome += held < endedBeforeCut;
  }
  EXPECT_GT(lostSome, 0);
}

// The real program, twice on one data folder.
TEST(StoreFaultTest, ASecondCopyOnOneDataFolderIsRefusedNamingTheFolderAndTheRunningCopy) {
  testing::TempFiles dir;
  std::string data = dir.path("data").string();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // The first copy: a store held open until told to stop.
  pid_t first = fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    close(ready[0]);
    try {
      auto store = PrefStore::openFile(fs::path(data) / "progress.db");
      store->setInt("money", 77);
      store->commit();
      char c = 1;
      if (write(ready[1], &c, 1) != 1) _exit(2);
      pause();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "first copy: %s\n", e.what());
    }
    _exit(3);
  }
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);

  fs::path scratch = dir.path("scratch");
  fs::create_directories(scratch);
  RunResult second = runProgram({"--data-dir", data, "autopilot", "--jobs", "1"}, scratch);
  EXPECT_EQ(second.status, 1) << second.out << second.err;
  EXPECT_EQ(second.err, "truckgame: data folder '" + data + "' is in use by another copy of the game (process " +
                            std::to_string(first) + ")\n");
  RunResult listing = runProgram({"--data-dir", data, "store"}, scratch);
  EXPECT_EQ(listing.status, 0) << listing.err;
  EXPECT_NE(listing.out.find("money = 77"), std::string::npos) << listing.out;

  // A killed copy leaves no lock behind.
  kill(first, SIGKILL);
  int status = 0;
  waitpid(first, &status, 0);
  EXPECT_NO_THROW(PrefStore::openFile(fs::path(data) / "progress.db"));
}

}  // namespace
}  // namespace truck
