// The real program in front of a damaged or locked store file: every command
// that opens the store stops with one line naming the file and what is wrong
// with it, and leaves the file and its folder exactly as they were. An intact
// store is read and added to.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>

#include "platform/store/pref_store.h"
#include "platform/temp_files.h"
#include "reliability/run_program.h"

namespace truck {
namespace {

namespace fs = std::filesystem;

void writeBytes(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::set<std::string> listDir(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

class StoreRefusalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(data_);
    fs::create_directories(scratch_);
    // A real store, large enough to span many pages, then closed cleanly.
    {
      auto store = PrefStore::openFile(file_);
      store->setInt("totalMoney", 7500);
      store->setFloat("Fuel", 42.5f);
      for (int i = 0; i < 300; ++i) store->setString("part" + std::to_string(i), std::string(120, 'a' + i % 26));
    }
    good_ = readBytes(file_);
    ASSERT_GT(good_.size(), 16384u);
    // The folder's lock file stays beside it; the kernel, not the file, holds the lock.
    ASSERT_EQ(listDir(data_), (std::set<std::string>{"progress.db", "progress.db.lock"}));
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(file_, fs::perms::owner_all, ec);
  }

  testing::TempFiles tmp_;
  fs::path data_ = tmp_.path("data");
  fs::path scratch_ = tmp_.path("scratch");
  fs::path file_ = data_ / "progress.db";
  std::string good_;
};

TEST_F(StoreRefusalTest, EveryCommandStopsNamingTheFileAndLeavesItAsItWas) {
  std::mt19937 rng(13);
  auto garbage = [&](size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
  };
  struct Fault {
    const char* name;
    std::function<void()> make;
    const char* reason;  // the message's ending; "" when any reason will do
  };
  const Fault faults[] = {
      {"truncated inside the first page", [&] { writeBytes(file_, good_.substr(0, 3000)); }, ""},
      {"truncated to half", [&] { writeBytes(file_, good_.substr(0, good_.size() / 2)); }, ""},
      {"truncated to a page and a half", [&] { writeBytes(file_, good_.substr(0, 6144)); }, ""},
      {"overwritten with garbage", [&] { writeBytes(file_, garbage(good_.size())); },
       "is not an SQLite database"},
      {"header kept, pages overwritten with garbage",
       [&] { writeBytes(file_, good_.substr(0, 100) + garbage(good_.size() - 100)); }, ""},
      {"one page in the middle overwritten",
       [&] { writeBytes(file_, good_.substr(0, 8192) + garbage(4096) + good_.substr(12288)); }, ""},
      {"a text file", [&] { writeBytes(file_, "totalMoney=7500\n"); }, "is not an SQLite database"},
      {"made read-only",
       [&] {
         writeBytes(file_, good_);
         fs::permissions(file_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       "is read-only"},
  };
  const std::vector<std::vector<std::string>> commands = {
      {"--data-dir", data_.string()},
      {"--data-dir", data_.string(), "autopilot", "--jobs", "1"},
      {"--data-dir", data_.string(), "store"},
  };
  const std::string prefix = "truckgame: store file '" + file_.string() + "': ";
  for (const Fault& f : faults) {
    std::error_code ec;
    fs::permissions(file_, fs::perms::owner_all, ec);
    f.make();
    const std::string before = readBytes(file_);
    const auto perms = fs::status(file_).permissions();
    for (const auto& args : commands) {
      SCOPED_TRACE(std::string(f.name) + ", command: " + (args.size() > 2 ? args[2] : "(default)"));
      RunResult r = runProgram(args, scratch_);
      if (std::string_view(f.reason) == "is read-only" && args.back() == "store") {
        // Reading needs no write: the listing works on a read-only store.
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("totalMoney = 7500\n"), std::string::npos) << r.out;
        EXPECT_EQ(readBytes(file_), before);
        continue;
      }
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      if (*f.reason) {
        EXPECT_NE(r.err.find(std::string(f.reason) + "\n"), std::string::npos) << r.err;
      }
      EXPECT_EQ(readBytes(file_), before);
      EXPECT_EQ(fs::status(file_).permissions(), perms);
      EXPECT_EQ(listDir(data_), (std::set<std::string>{"progress.db", "progress.db.lock"}));  // no journal made beside it
    }
  }
}

TEST_F(StoreRefusalTest, AnIntactStoreIsReadAndKeptByTheProgram) {
  RunResult listed = runProgram({"--data-dir", data_.string(), "store"}, scratch_);
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("totalMoney = 7500\n"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("Fuel = 42.5\n"), std::string::npos);
  EXPECT_EQ(readBytes(file_), good_);  // listing writes nothing

  // One career job pays into the same purse and keeps everything else.
  RunResult job = runProgram({"--data-dir", data_.string(), "autopilot", "--jobs", "1"}, scratch_);
  ASSERT_EQ(job.status, 0) << job.err;
  auto store = PrefStore::openFile(file_);
  EXPECT_GE(store->getInt("totalMoney"), 7500 + 2000 + 200);
  EXPECT_EQ(store->getInt("complatedLevel"), 1);
  EXPECT_EQ(store->getString("part299"), std::string(120, 'a' + 299 % 26));
}

}  // namespace
}  // namespace truck
