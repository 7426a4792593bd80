// The device the game runs on: its number format and language, opening
// URLs and quitting. Formatting follows the device's culture.
#pragma once
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace truck {

struct Locale {
  std::string decimal = ".";   // decimal separator
  std::string group = ",";     // thousands group separator
  std::string language = "en"; // two-letter language code; "tr" and "az" upper-case i to İ
};

// An http:// or https:// address with no spaces or control characters: the
// only kind an opener is started for.
bool isWebUrl(std::string_view url);

class Device {
 public:
  virtual ~Device();

  const Locale& locale() const { return locale_; }
  void setLocale(Locale l) { locale_ = std::move(l); }

  // Integers in plain decimal digits, "-" for negatives.
  std::string formatInt(int64_t v) const;
  // "N0": rounded to a whole number (halves away from zero) with group separators.
  std::string formatN0(double v) const;
  // Fixed decimals with the device's decimal separator: formatFixed(8.5, 1) == "8.5".
  // Halves round away from zero on the number's own text (15 digits for a
  // double, 7 for a float), so 0.15 gives "0.2" and 8.45f gives "8.5".
  std::string formatFixed(double v, int decimals) const;
  std::string formatFixed(float v, int decimals) const;
  // The same into out, reusing its room: a text redone every frame
  // allocates nothing once it has grown to size.
  void formatFixedInto(std::string& out, double v, int decimals) const;
  void formatFixedInto(std::string& out, float v, int decimals) const;
  template <std::integral I>
  std::string formatFixed(I v, int decimals) const { return formatFixed(static_cast<double>(v), decimals); }
  // A float's default text: up to 7 significant digits, no trailing zeros,
  // exponent form only where the plain form would need it (1E+07, 1E-05).
  std::string formatGeneral(float v) const;
  // Upper-cases UTF-8 text by the rules of the device's language.
  std::string toUpper(std::string_view text) const;

  // Opens a URL with the desktop's opener, never through a shell; tests use
  // a device that only records. Returns false when it could not be started.
  virtual bool openUrl(const std::string& url);
  // Asks the game to end after this frame.
  virtual void quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  // Every URL the game asked to open, in order.
  const std::vector<std::string>& openedUrls() const { return opened_; }

 protected:
  std::vector<std::string> opened_;

 private:
  // Collects openers that have exited, without waiting for the others.
  void reapOpeners();

  Locale locale_;
  std::vector<int> openers_;  // pids of started openers not yet reaped
  bool quitRequested_ = false;
};

// Records URLs without opening anything: the tests' and headless runs' device.
class RecordingDevice : public Device {
 public:
  bool openUrl(const std::string& url) override {
    opened_.push_back(url);
    return true;
  }
};

}  // namespace truck
