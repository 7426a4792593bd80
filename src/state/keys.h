// The names of every value the game keeps in PrefStore, spelled exactly as the
// game spells them, with the builders for the names made at run time.
#pragma once
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace truck::keys {

// Shared money and progress.
inline constexpr std::string_view kTotalMoney = "totalMoney";
inline constexpr std::string_view kBaslangicMain = "BaslangicMain";
// The text is the key, so the constant may be renamed but its text may not: a value saved under
// "complatedLevel" is not found under any other spelling.
inline constexpr std::string_view kComplatedLevel = "complatedLevel";
inline constexpr std::string_view kEasterEgg = "easterEgg";
inline constexpr std::string_view kEasterControl = "easterControl";
inline constexpr std::string_view kDriverName = "driverName";

// Career cargo jobs.
inline constexpr std::string_view kGorevAl = "gorevAl";
inline constexpr std::string_view kYakindakiTask = "yakindakiTask";
// A plain word, yet it shares one store with the other keys here, so a new key must not reuse it
// for another purpose.
inline constexpr std::string_view kRandom = "random";
inline constexpr std::string_view kItaskTones = "itaskTones";
inline constexpr std::string_view kItaskProfit = "itaskProfit";
inline constexpr std::string_view kItaskDistance = "itaskDistance";
inline constexpr std::string_view kLeaveArea1 = "leaveArea1";
inline constexpr std::string_view kLeaveArea2 = "leaveArea2";
inline constexpr std::string_view kTrailerInt = "trailerInt";
inline constexpr std::string_view kTrailerName = "trailerName";
inline constexpr std::string_view kSayi = "sayi";

// Fuel, shared by career and free drive, and the first-run flags.
inline constexpr std::string_view kFuel = "Fuel";
// Capitals vary within a group, "Fuel" beside "fuelControl", so take the text from these constants
// rather than deriving it from a pattern.
inline constexpr std::string_view kFuelControl = "fuelControl";
inline constexpr std::string_view kBaslangicCareer = "BaslangicCareer";
inline constexpr std::string_view kBaslangicFree = "BaslangicFree";

// Saved positions: free drive's set, and career's with the last letter doubled or an X added.
inline constexpr std::string_view kKonumKayitKontrol = "konumKayitKontrol";
// These six keys and the flag above form one slot, gathered in kFreeDriveTruck below.
inline constexpr std::string_view kTruckPosX = "truckPosX";
inline constexpr std::string_view kTruckPosY = "truckPosY";
inline constexpr std::string_view kTruckPosZ = "truckPosZ";
inline constexpr std::string_view kTruckRotX = "truckRotX";
inline constexpr std::string_view kTruckRotY = "truckRotY";
inline constexpr std::string_view kTruckRotZ = "truckRotZ";
// Starts a second slot of the same shape, gathered in kFreeDriveLocation. It has no key in common
// with the truck slot, so either can be written without changing the other.
inline constexpr std::string_view kLocationSaveControl = "locationSaveControl";
inline constexpr std::string_view kLocationPositionX = "locationPositionX";
inline constexpr std::string_view kLocationPositionY = "locationPositionY";
inline constexpr std::string_view kLocationPositionZ = "locationPositionZ";
inline constexpr std::string_view kLocationRotationX = "locationRotationX";
inline constexpr std::string_view kLocationRotationY = "locationRotationY";
inline constexpr std::string_view kLocationRotationZ = "locationRotationZ";
// The flag gains a single X, while the axis keys repeat their own letter: truckPosX becomes
// truckPosXX, but truckPosY becomes truckPosYY. Adding X to every key would produce truckPosYX,
// which is not a key here.
inline constexpr std::string_view kKonumKayitKontrolX = "konumKayitKontrolX";
inline constexpr std::string_view kTruckPosXX = "truckPosXX";
inline constexpr std::string_view kTruckPosYY = "truckPosYY";
inline constexpr std::string_view kTruckPosZZ = "truckPosZZ";
inline constexpr std::string_view kTruckRotXX = "truckRotXX";
inline constexpr std::string_view kTruckRotYY = "truckRotYY";
inline constexpr std::string_view kTruckRotZZ = "truckRotZZ";
// The same rule applied to the location slot: X on the flag, a doubled axis letter on the other
// six.
inline constexpr std::string_view kLocationSaveControlX = "locationSaveControlX";
inline constexpr std::string_view kLocationPositionXX = "locationPositionXX";
inline constexpr std::string_view kLocationPositionYY = "locationPositionYY";
inline constexpr std::string_view kLocationPositionZZ = "locationPositionZZ";
inline constexpr std::string_view kLocationRotationXX = "locationRotationXX";
inline constexpr std::string_view kLocationRotationYY = "locationRotationYY";
inline constexpr std::string_view kLocationRotationZZ = "locationRotationZZ";

// One saved-position slot, so free drive and career share the code that fills it.
struct PositionKeys {
  // The slots below fill these by position, and all seven have the same type, so two swapped names
  // would compile without complaint and exchange the saved values. The order is flag, position x
  // to z, then rotation x to z. The views own no text; they point at string literals, which last
  // for the whole program.
  std::string_view flag, posX, posY, posZ, rotX, rotY, rotZ;
};
// Code written against PositionKeys changes mode by taking another slot: posY is "truckPosY" here
// and "truckPosYY" in kCareerTruck.
inline constexpr PositionKeys kFreeDriveTruck{kKonumKayitKontrol, kTruckPosX, kTruckPosY, kTruckPosZ,
                                              kTruckRotX, kTruckRotY, kTruckRotZ};
inline constexpr PositionKeys kFreeDriveLocation{kLocationSaveControl, kLocationPositionX, kLocationPositionY,
                                                 kLocationPositionZ, kLocationRotationX, kLocationRotationY,
                                                 kLocationRotationZ};
// Must name only the career keys; a free drive key slipped in here would make the two modes
// overwrite each other's value.
inline constexpr PositionKeys kCareerTruck{kKonumKayitKontrolX, kTruckPosXX, kTruckPosYY, kTruckPosZZ,
                                           kTruckRotXX, kTruckRotYY, kTruckRotZZ};
inline constexpr PositionKeys kCareerLocation{kLocationSaveControlX, kLocationPositionXX, kLocationPositionYY,
                                              kLocationPositionZZ, kLocationRotationXX, kLocationRotationYY,
                                              kLocationRotationZZ};

// World.
inline constexpr std::string_view kPlayerScore = "Player Score";

// Garage: fitted and previewed part of each category, plate, truck and level choices.
inline constexpr std::string_view kSelectedExhaust = "SelectedExhaust";
inline constexpr std::string_view kSelectedGuard = "SelectedGuard";
inline constexpr std::string_view kSelectedHorn = "SelectedHorn";
inline constexpr std::string_view kSelectedRoof = "SelectedRoof";
inline constexpr std::string_view kSelectedRim = "SelectedRim";
// The Call keys cover the same five categories as the Selected keys above, and so do the lock
// tables below. A new category therefore needs a name in all three places.
inline constexpr std::string_view kCallExhaust = "CallExhaust";
inline constexpr std::string_view kCallGuard = "CallGuard";
inline constexpr std::string_view kCallHorn = "CallHorn";
inline constexpr std::string_view kCallRoof = "CallRoof";
inline constexpr std::string_view kCallRim = "CallRim";
inline constexpr std::string_view kPlateText = "plateText";
inline constexpr std::string_view kTruckID = "TruckID";
inline constexpr std::string_view kTruckLevelID = "TruckLevelID";
// Differs from the key above only by its "map2" ending, so the two level choices are stored
// separately.
inline constexpr std::string_view kTruckLevelIDmap2 = "TruckLevelIDmap2";
inline constexpr std::string_view kAmbientSound = "AmbientSound";

// Garage locks: lock n (from 1) of a category, 1 once that part is bought.
namespace detail {
// Index i holds the name ending in i + 1, so exhaustLocks1 sits at index 0, and lock relies on
// that order. The declared size must equal the number of names: a larger one would leave empty
// names at the end, which lock would return as valid and the count would include.
inline constexpr std::array<std::string_view, 4> kExhaustLocks{"exhaustLocks1", "exhaustLocks2", "exhaustLocks3",
                                                               "exhaustLocks4"};
inline constexpr std::array<std::string_view, 6> kGuardLocks{"guardLocks1", "guardLocks2", "guardLocks3",
                                                             "guardLocks4", "guardLocks5", "guardLocks6"};
// The shortest table: hornLock(3) is its last valid call and hornLock(4) throws.
inline constexpr std::array<std::string_view, 3> kHornLocks{"hornLocks1", "hornLocks2", "hornLocks3"};
inline constexpr std::array<std::string_view, 7> kRoofLocks{"roofLocks1", "roofLocks2", "roofLocks3", "roofLocks4",
                                                            "roofLocks5", "roofLocks6", "roofLocks7"};
inline constexpr std::array<std::string_view, 4> kRimLocks{"rimLocks1", "rimLocks2", "rimLocks3", "rimLocks4"};
// N is deduced from the table passed in, so the upper bound follows the table's size and the five
// families share one check.
template <size_t N>
constexpr std::string_view lock(const std::array<std::string_view, N>& family, int n) {
  // Both ends are tested before the subtraction, since n = 0 would give -1, a huge index once
  // converted to size_t. At run time a bad number throws; in a constant expression it stops the
  // build.
  if (n < 1 || n > static_cast<int>(N)) throw std::out_of_range("no such garage lock");
  // guardLock(6) reads index 5 and gives "guardLocks6". The returned view points at a literal, so
  // callers may keep it.
  return family[static_cast<size_t>(n - 1)];
}
}  // namespace detail
// The counts come from the tables, so they follow when a name is added. They are also the last
// valid lock number: loop from 1 up to and including the count. The cast to int matches the
// parameter of the lock functions.
inline constexpr int kExhaustLockCount = static_cast<int>(detail::kExhaustLocks.size());
inline constexpr int kGuardLockCount = static_cast<int>(detail::kGuardLocks.size());
inline constexpr int kHornLockCount = static_cast<int>(detail::kHornLocks.size());
inline constexpr int kRoofLockCount = static_cast<int>(detail::kRoofLocks.size());
inline constexpr int kRimLockCount = static_cast<int>(detail::kRimLocks.size());
// These wrappers pick a ready-made name instead of building one, so they allocate nothing and work
// in constant expressions.
constexpr std::string_view exhaustLock(int n) { return detail::lock(detail::kExhaustLocks, n); }
constexpr std::string_view guardLock(int n) { return detail::lock(detail::kGuardLocks, n); }
constexpr std::string_view hornLock(int n) { return detail::lock(detail::kHornLocks, n); }
constexpr std::string_view roofLock(int n) { return detail::lock(detail::kRoofLocks, n); }
constexpr std::string_view rimLock(int n) { return detail::lock(detail::kRimLocks, n); }

// Paint colour of a truck model: "TruckColor" and the model's number in decimal digits.
inline constexpr std::string_view kTruckColorPrefix = "TruckColor";
// truckColorKey(3) gives "TruckColor3". The number is neither padded nor range-checked, so -1
// gives "TruckColor-1". Unlike the lock names, the result owns its text: keep the string itself,
// because a view of the temporary dangles once the statement ends.
inline std::string truckColorKey(int truckId) { return std::string(kTruckColorPrefix) + std::to_string(truckId); }

// Menu settings; the switches hold "true" or "false".
inline constexpr std::string_view kChkSounds = "chkSounds";
// The value is text, so "false" is a non-empty string; compare it with "true" instead of testing
// whether it is empty.
inline constexpr std::string_view kChkMusic = "chkMusic";
inline constexpr std::string_view kGameMode = "GameMode";

// Advertising and promotion.
inline constexpr std::string_view kPromo = "promo";
inline constexpr std::string_view kPromoClick = "promoClick";
inline constexpr std::string_view kPromoSuccess = "promoSuccess";
// Counts paid store-link clicks. AppSystemX raises it by one per payment and stops paying at 4. It
// also uses the count as the index of the last marker to remove: with 2 stored, money[0] to
// money[2] go.
inline constexpr std::string_view kMoneyForDownload = "moneyForDownload";

// Mission mode; each truck's and mission's own key is scene data.
inline constexpr std::string_view kCoin = "coin";
// A complete key in lower case, separate from "TruckID" and from the names truckColorKey builds.
inline constexpr std::string_view kTruck = "truck";

}  // namespace truck::keys
