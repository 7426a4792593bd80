// The device's key/value store of the player's progress: int, float and
// string values by key. Reads come from memory; writes are batched and
// committed in one transaction at the end of each frame.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace truck {

// A store that cannot be opened, read or written; the message names the file.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using PrefValue = std::variant<int32_t, float, std::string>;

// Where committed values go. The store keeps every value in memory and
// hands a frame's changes to its backend in one batch.
class PrefBackend {
 public:
  struct Change {
    std::string key;
    std::optional<PrefValue> value;  // empty: the key was deleted
  };
  virtual ~PrefBackend() = default;
  // Every stored value, read once when the store opens.
  virtual std::vector<std::pair<std::string, PrefValue>> loadAll() = 0;
  // Writes one frame's changes atomically.
  virtual void commit(const std::vector<Change>& changes) = 0;
  // Makes everything committed durable on disk now.
  virtual void flush() = 0;
};

class PrefStore {
 public:
  explicit PrefStore(std::unique_ptr<PrefBackend> backend);
  ~PrefStore();

  // An SQLite file (WAL journal); throws StoreError naming the file when it
  // cannot be opened or read. The file is never overwritten or repaired.
  // Holds the lock of its folder (FILE.lock beside it) while open: a second
  // store on the same file, in this process or another, is refused naming
  // the folder and the holder's process id.
  static std::unique_ptr<PrefStore> openFile(const std::filesystem::path& file);
  // The same file for reading only: works while another copy holds it and
  // on a read-only file; a missing file reads as empty. Commits throw.
  static std::unique_ptr<PrefStore> openForReading(const std::filesystem::path& file);
  // Values live only as long as the store: for tests.
  static std::unique_ptr<PrefStore> inMemory();

  // A missing key, or one holding another kind, reads as the default.
  // A read is one hash look-up and allocates nothing (getString copies out).
  int32_t getInt(std::string_view key, int32_t def = 0) const;
  float getFloat(std::string_view key, float def = 0.f) const;
  std::string getString(std::string_view key, std::string_view def = {}) const;
  bool hasKey(std::string_view key) const;
  // Counts the writes that may have changed a value (sets and deletes), so
  // a reader can tell that every value is as it last read it.
  uint64_t writeCount() const;

  // Visible to every later read at once; durable at the next commit().
  void setInt(std::string_view key, int32_t value);
  void setFloat(std::string_view key, float value);
  void setString(std::string_view key, std::string_view value);
  void deleteKey(std::string_view key);
  void deleteAll();

  // Commits the pending writes in one transaction (the runtime calls this at
  // the end of every frame). A failed commit throws StoreError, writes none
  // of them and keeps them pending, so the next commit tries again.
  void commit();
  // commit(), then forces the file to permanent storage.
  void flush();
  bool hasPending() const;

  // commit(), or flush() when durable, keeping a failure (a full disk, an
  // I/O error) instead of throwing it: the values stay in memory and
  // pending for the next save, and saveError() says why until one succeeds.
  bool save(bool durable = false);
  const std::string& saveError() const;

  // Every value, sorted by key: for hashing and listing.
  std::vector<std::pair<std::string, PrefValue>> entries() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace truck
