// The program's command line: the global options before or after the
// command, the version, and unknown options still refused.
#include <gtest/gtest.h>

#include <regex>

#include "platform/store/pref_store.h"
#include "platform/temp_files.h"
#include "reliability/run_program.h"

namespace truck {
namespace {

// Each test starts the real program through runProgram, which waits for it to end, and judges it
// by exit status and captured text. Scratch is kept apart from the data folder because runProgram
// writes its two output files there. Where a case needs saved progress, the test writes or reads
// the store itself, before or after the run.
TEST(CommandLine, GlobalOptionsGoBeforeOrAfterTheCommand) {
  testing::TempFiles tmp;
  const std::string data = tmp.path("data").string();
  const std::filesystem::path scratch = tmp.path("scratch");
  std::filesystem::create_directories(data);
  std::filesystem::create_directories(scratch);
  // The temporary store is destroyed at the end of this statement, so the file is no longer held
  // open when the program is started on the same folder.
  PrefStore::openFile(std::filesystem::path(data) / "progress.db")->setInt("totalMoney", 7);
  // With no steps to fail, the exit status of a scenario run depends on how its options were
  // taken.
  const std::string scenario = tmp.write("s.scenario.json", R"({"scene": {"name": "x"}, "steps": []})").string();

  struct Case {
    std::vector<std::string> args;
    // Compared exactly, so a refusal for another reason fails the case: the unknown --colour must
    // give 109, the malformed --seed value 105.
    int status;
    const char* output;  // found in standard output, or error when the status is not 0
  } cases[] = {
      {{"--data-dir", data, "store"}, 0, "totalMoney = 7\n"},
      {{"store", "--data-dir", data}, 0, "totalMoney = 7\n"},
      {{"--promo-server", "ftp://x", "scenario", scenario}, 2, "--promo-server takes an http://"},
      {{"scenario", scenario, "--promo-server", "ftp://x"}, 2, "--promo-server takes an http://"},
      {{"scenario", "--seed", "7", scenario}, 0, "scenario passed"},
      {{"scenario", scenario, "--physics-threads", "2"}, 0, "scenario passed"},
      {{"store", "--colour", "red", "--data-dir", data}, 109, "--colour"},
      {{"store", "--seed", "many", "--data-dir", data}, 105, "--seed: takes a whole number"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    // Sharing one scratch folder works because each run truncates both output files, so r holds
    // this run's text alone.
    RunResult r = runProgram(c.args, scratch);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.output), std::string::npos) << r.out << r.err;
  }

  // The autopilot with both after it: the job is saved in that folder.
  RunResult job = runProgram({"autopilot", "--jobs", "1", "--data-dir", data, "--seed", "7"}, scratch);
  ASSERT_EQ(job.status, 0) << job.err;
  // Only totalMoney was seeded above, so the count starts from 0 and one delivered job makes it 1.
  EXPECT_EQ(PrefStore::openFile(std::filesystem::path(data) / "progress.db")->getInt("complatedLevel"), 1);
}

// Values out of range stop the program naming the option, before anything
// runs or touches the store.
TEST(CommandLine, ValuesOutOfRangeAreRefusedNamingTheOption) {
  testing::TempFiles tmp;
  const std::string data = tmp.path("data").string();
  const std::filesystem::path scratch = tmp.path("scratch");
  std::filesystem::create_directories(data);
  std::filesystem::create_directories(scratch);
  struct Case {
    std::vector<std::string> args;
    const char* option;
  } cases[] = {
      {{"autopilot", "--max-seconds", "inf"}, "--max-seconds"},
      {{"autopilot", "--max-seconds", "1e30"}, "--max-seconds"},
      {{"autopilot", "--max-seconds", "-5"}, "--max-seconds"},
      {{"autopilot", "--max-seconds", "nan"}, "--max-seconds"},
      {{"autopilot", "--max-seconds", "0"}, "--max-seconds"},
      {{"autopilot", "--jobs", "-1"}, "--jobs"},
      {{"play", "--frames", "-1"}, "--frames"},
      {{"play", "--frames", "0"}, "--frames"},
      {{"play", "--frames", "1", "--frame-time", "1e-30"}, "--frame-time"},
      {{"play", "--frames", "1", "--frame-time", "2"}, "--frame-time"},
      {{"--seed", "-1", "autopilot"}, "--seed"},
      {{"--seed", "18446744073709551616", "autopilot"}, "--seed"},
      {{"--physics-threads", "0", "autopilot"}, "--physics-threads"},
      {{"autopilot", "--physics-threads", "65"}, "--physics-threads"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // The folder goes in front of the command, so {"play", "--frames", "0"} runs as --data-dir,
    // data, play, --frames, 0.
    args.insert(args.begin(), {"--data-dir", data});
    std::string line;
    for (auto& a : args) line += a + " ";
    SCOPED_TRACE(line);
    RunResult r = runProgram(args, scratch);
    EXPECT_NE(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find(c.option), std::string::npos) << r.err;
    EXPECT_LT(r.err.size(), 200u) << "a short message, not " << r.err;
    // Nothing is seeded in this test: the folder starts empty and must still be empty after each
    // refusal. A file left by one case would fail the later ones too.
    EXPECT_TRUE(std::filesystem::is_empty(data)) << "the store was touched";
  }
  RunResult empty = runProgram({"--data-dir", "", "autopilot"}, scratch);
  EXPECT_NE(empty.status, 0);
  EXPECT_NE(empty.err.find("--data-dir"), std::string::npos) << empty.err;
  // The largest unsigned 64-bit value, 2^64 - 1, is still a valid seed; the case above ending in
  // 616 is one more and must be refused.
  RunResult top = runProgram({"--data-dir", data, "--seed", "18446744073709551615", "store"}, scratch);
  EXPECT_EQ(top.status, 0) << top.err;
}

TEST(CommandLine, VersionIsPrinted) {
  testing::TempFiles tmp;
  // The child creates its output files but not their folder, so scratch must exist first.
  std::filesystem::create_directories(tmp.path("scratch"));
  RunResult r = runProgram({"--version"}, tmp.path("scratch"));
  EXPECT_EQ(r.status, 0);
  // regex_match must cover the whole output, so an extra line or a missing newline fails.
  EXPECT_TRUE(std::regex_match(r.out, std::regex("truckgame [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << r.out;
}

}  // namespace
}  // namespace truck
