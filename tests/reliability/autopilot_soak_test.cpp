// A short soak: the autopilot plays career jobs with no job limit for
// half a game hour on a real store file; what it printed at the end
// is what the store holds when opened afresh. scripts/soak.sh runs the same
// for ten game hours and watches memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "game/autopilot.h"
#include "game/game_files.h"
#include "platform/store/pref_store.h"
#include "platform/temp_files.h"
#include "state/keys.h"

namespace truck {
namespace {

double soakSeconds() {
  const char* env = std::getenv("TRUCK_SOAK_SECONDS");
  double s = env ? std::atof(env) : 0;
  return s > 0 ? s : 1800;
}

TEST(AutopilotSoakTest, WhatTheRunPrintedIsWhatTheStoreHolds) {
  testing::TempFiles tmp;
  const auto log = tmp.path("autopilot.txt");
  AutopilotOptions o;
  o.jobs = 0;
  o.maxGameSeconds = soakSeconds();
  o.dataDir = tmp.path("data").string();
  o.reportMemory = true;
  o.refuel = true;
  o.out = std::fopen(log.c_str(), "w");
  ASSERT_NE(o.out, nullptr);
  AutopilotResult r = runAutopilot(o);
  std::fclose(o.out);
  std::ifstream in(log);
  const std::string text{std::istreambuf_iterator<char>(in), {}};

  ASSERT_EQ(r.exitCode, 0) << text;
  EXPECT_GE(r.gameSeconds, o.maxGameSeconds);
  EXPECT_GE(r.jobsDone, 1) << text;
  EXPECT_GT(r.residentKbEnd, 0);

  auto store = PrefStore::openFile(storeFilePath(o.dataDir));
  EXPECT_EQ(store->getInt(keys::kTotalMoney), r.totalMoney);
  EXPECT_EQ(store->getInt(keys::kComplatedLevel), r.jobsDone);  // a fresh store counts from 0
  EXPECT_EQ(r.completedJobs, r.jobsDone);
  EXPECT_EQ(store->hasKey(keys::kFuel), r.storedFuel.has_value());
  if (r.storedFuel) {
    EXPECT_EQ(store->getFloat(keys::kFuel), *r.storedFuel);
  }

  // The printed lines carry the same figures.
  const std::string delivered = "Job " + std::to_string(r.jobsDone) + " delivered: Total Money: $";
  EXPECT_NE(text.find(delivered), std::string::npos) << text;
  const std::string summary = std::to_string(r.jobsDone) + " jobs delivered in ";
  EXPECT_NE(text.find("Summary: " + summary), std::string::npos) << text;
  const std::string money = "Total Money: $" + std::to_string(store->getInt(keys::kTotalMoney)) +
                            ", completed jobs " + std::to_string(store->getInt(keys::kComplatedLevel));
  EXPECT_NE(text.find(money + ", fuel "), std::string::npos) << text;
}

}  // namespace
}  // namespace truck
