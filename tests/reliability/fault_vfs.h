// An SQLite VFS over the default one that can fail every write (a full disk)
// and can keep, per file, what was last synced: the image a power cut would
// leave, all writes since the last sync dropped. Registered as the default
// while it lives, so PrefStore::openFile uses it unchanged.
#pragma once
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

namespace truck::testing {

class FaultVfs {
 public:
  // Writes, truncations and syncs fail with this code while non-zero.
  int failWith = 0;
  // Counts writes and syncs; at the cutAt-th, the synced image is taken.
  long calls = 0;
  long cutAt = -1;
  bool cut = false;
  // Per file path: its content at its last sync (nullopt: absent).
  std::map<std::string, std::optional<std::string>> synced, atCut;

  FaultVfs() {
    real_ = sqlite3_vfs_find(nullptr);
    vfs_.iVersion = 2;
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.mxPathname = real_->mxPathname;
    vfs_.zName = "fault";
    vfs_.pAppData = this;
    vfs_.xOpen = &open;
    vfs_.xDelete = [](sqlite3_vfs* v, const char* name, int dirSync) {
      FaultVfs& self = of(v);
      self.synced[name] = std::nullopt;
      return self.real_->xDelete(self.real_, name, dirSync);
    };
    vfs_.xAccess = [](sqlite3_vfs* v, const char* n, int f, int* out) { return of(v).real_->xAccess(of(v).real_, n, f, out); };
    vfs_.xFullPathname = [](sqlite3_vfs* v, const char* n, int size, char* out) {
      return of(v).real_->xFullPathname(of(v).real_, n, size, out);
    };
    vfs_.xDlOpen = [](sqlite3_vfs* v, const char* n) { return of(v).real_->xDlOpen(of(v).real_, n); };
    vfs_.xDlError = [](sqlite3_vfs* v, int n, char* m) { of(v).real_->xDlError(of(v).real_, n, m); };
    vfs_.xDlSym = [](sqlite3_vfs* v, void* h, const char* s) { return of(v).real_->xDlSym(of(v).real_, h, s); };
    vfs_.xDlClose = [](sqlite3_vfs* v, void* h) { of(v).real_->xDlClose(of(v).real_, h); };
    vfs_.xRandomness = [](sqlite3_vfs* v, int n, char* out) { return of(v).real_->xRandomness(of(v).real_, n, out); };
    vfs_.xSleep = [](sqlite3_vfs* v, int us) { return of(v).real_->xSleep(of(v).real_, us); };
    vfs_.xCurrentTime = [](sqlite3_vfs* v, double* t) { return of(v).real_->xCurrentTime(of(v).real_, t); };
    vfs_.xGetLastError = [](sqlite3_vfs* v, int n, char* m) { return of(v).real_->xGetLastError(of(v).real_, n, m); };
    vfs_.xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* t) {
      return of(v).real_->xCurrentTimeInt64(of(v).real_, t);
    };
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~FaultVfs() { sqlite3_vfs_unregister(&vfs_); }
  FaultVfs(const FaultVfs&) = delete;
  FaultVfs& operator=(const FaultVfs&) = delete;

  // Starts keeping synced images: files as they are now count as synced.
  void trackFolder(const std::filesystem::path& dir) {
    synced.clear();
    for (auto& e : std::filesystem::directory_iterator(dir)) synced[e.path().string()] = contents(e.path());
  }

  // Puts every file that was tracked back to its image at the cut (or now,
  // without a cut); the shared-memory index goes, as a reboot loses it.
  void restore(const std::filesystem::path& dir) const {
    for (auto& [path, image] : cut ? atCut : synced) {
      std::error_code ec;
      if (!image) {
        std::filesystem::remove(path, ec);
      } else {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(image->data(), static_cast<std::streamsize>(image->size()));
      }
    }
    for (auto& e : std::filesystem::directory_iterator(dir)) {
      std::string p = e.path().string();
      if (p.size() > 4 && p.compare(p.size() - 4, 4, "-shm") == 0) std::filesystem::remove(e.path());
      // A file made after tracking began and never synced was never on disk.
      else if (!(cut ? atCut : synced).count(p) && p.find(".lock") == std::string::npos) std::filesystem::remove(e.path());
    }
  }

 private:
  struct File {
    sqlite3_file base;
    FaultVfs* vfs;
    const char* path;  // owned by sqlite for the file's life
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
  };

  static FaultVfs& of(sqlite3_vfs* v) { return *static_cast<FaultVfs*>(v->pAppData); }
  static File& of(sqlite3_file* f) { return *reinterpret_cast<File*>(f); }

  static std::string contents(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  void tick() {
    if (++calls == cutAt) {
      atCut = synced;
      cut = true;
    }
  }

  static int open(sqlite3_vfs* v, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    FaultVfs& self = of(v);
    File& file = of(f);
    file.vfs = &self;
    file.path = name;
    int rc = self.real_->xOpen(self.real_, name, file.real(), flags, outFlags);
    file.base.pMethods = rc == SQLITE_OK && file.real()->pMethods ? &kMethods : nullptr;
    return rc;
  }

  // Defined below the class: its calls reach into the finished class.
  static const sqlite3_io_methods kMethods;

  sqlite3_vfs* real_;
  sqlite3_vfs vfs_{};
};

inline const sqlite3_io_methods FaultVfs::kMethods = {
    3,
    [](sqlite3_file* f) {
      File& file = of(f);
      return file.real()->pMethods->xClose(file.real());
    },
    [](sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
      return of(f).real()->pMethods->xRead(of(f).real(), buf, n, off);
    },
    [](sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
      File& file = of(f);
      file.vfs->tick();
      if (file.vfs->failWith) return file.vfs->failWith;
      return file.real()->pMethods->xWrite(file.real(), buf, n, off);
    },
    [](sqlite3_file* f, sqlite3_int64 size) {
      File& file = of(f);
      if (file.vfs->failWith) return file.vfs->failWith;
      return file.real()->pMethods->xTruncate(file.real(), size);
    },
    [](sqlite3_file* f, int flags) {
      File& file = of(f);
      file.vfs->tick();
      if (file.vfs->failWith) return SQLITE_IOERR_FSYNC;
      int rc = file.real()->pMethods->xSync(file.real(), flags);
      if (rc == SQLITE_OK && file.path) file.vfs->synced[file.path] = contents(file.path);
      return rc;
    },
    [](sqlite3_file* f, sqlite3_int64* size) { return of(f).real()->pMethods->xFileSize(of(f).real(), size); },
    [](sqlite3_file* f, int lock) { return of(f).real()->pMethods->xLock(of(f).real(), lock); },
    [](sqlite3_file* f, int lock) { return of(f).real()->pMethods->xUnlock(of(f).real(), lock); },
    [](sqlite3_file* f, int* out) { return of(f).real()->pMethods->xCheckReservedLock(of(f).real(), out); },
    [](sqlite3_file* f, int op, void* arg) { return of(f).real()->pMethods->xFileControl(of(f).real(), op, arg); },
    [](sqlite3_file* f) { return of(f).real()->pMethods->xSectorSize(of(f).real()); },
    [](sqlite3_file* f) { return of(f).real()->pMethods->xDeviceCharacteristics(of(f).real()); },
    [](sqlite3_file* f, int pg, int sz, int extend, void volatile** p) {
      return of(f).real()->pMethods->xShmMap(of(f).real(), pg, sz, extend, p);
    },
    [](sqlite3_file* f, int off, int n, int flags) {
      return of(f).real()->pMethods->xShmLock(of(f).real(), off, n, flags);
    },
    [](sqlite3_file* f) { of(f).real()->pMethods->xShmBarrier(of(f).real()); },
    [](sqlite3_file* f, int del) { return of(f).real()->pMethods->xShmUnmap(of(f).real(), del); },
    // No memory-mapped reads: every read and write goes through the calls above.
    [](sqlite3_file*, sqlite3_int64, int, void** p) {
      *p = nullptr;
      return SQLITE_OK;
    },
    [](sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; },
};

}  // namespace truck::testing
