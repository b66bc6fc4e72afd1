// Verifying the shown list against the known dumps: one read of each image (a second one for a
// match whose DAT gives a SHA-1 or MD5), nothing written. A quick verify trusts a ZIP entry's
// directory for its size and CRC instead of reading it.
#include "core/run/verify_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>

#include "core/base/text_util.h"
#include "core/catalogue/dump_match.h"
#include "core/catalogue/rom_db.h"
#include "core/entries/archive_handler.h"
#include "core/image/image_digest.h"
#include "core/platform/entry_scratch.h"
#include "core/platform/file_io.h"
#include "core/run/archive_steps.h"
#include "core/run/rom_session.h"
#include "core/run/run_step.h"

namespace cw {

void VerifyTally::Add(const VerifyResult& result) {
  if (result.Unreadable) {
    ++unreadable;
    return;
  }
  if (result.FromArchiveRecords) ++fromArchiveRecords;
  switch (result.Outcome.State) {
    case VerifyState::Verified:
      ++verified;
      break;
    case VerifyState::VerifiedTrimmed:
      ++verifiedTrimmed;
      break;
    case VerifyState::Mismatch:
      ++mismatch;
      break;
    case VerifyState::Unknown:
      ++unknown;
      break;
  }
}

std::string VerifyPathText(const RomFile& entry) {
  if (!entry.IsPacked) return entry.FileFullPath;
  // An entry by its path inside the archive: two entries of one name in different folders are two
  // images, and their lines must say which is which.
  const std::string& inside = EntryPathText(entry);
  std::string out;
  out.reserve(entry.PackedFile.size() + inside.size() + 3);
  out.append(entry.PackedFile).append(" [").append(inside).append("]");
  return out;
}

namespace {

// A CRC-32 match that a DAT's stronger hash has the last word on.
bool IsHashedMatch(const VerifyOutcome& out) {
  return (out.State == VerifyState::Verified || out.State == VerifyState::VerifiedTrimmed) &&
         out.Hashes.Any();
}

// The match stands when the stronger hash agrees (`differs` empty); else the CRC-32 agrees but the
// bytes are not the dump's: forged or damaged.
VerifyOutcome HashVerdict(VerifyOutcome out, std::uint32_t crc, const std::string& differs) {
  if (differs.empty()) return out;
  VerifyOutcome mismatch;
  mismatch.State = VerifyState::Mismatch;
  mismatch.Title = std::move(out.Title);
  mismatch.Crc = crc;
  mismatch.HashDiffers = differs;
  return mismatch;
}

}  // namespace

std::optional<ImageDigest> RomSession::DigestOfImage(const std::string& path,
                                                     std::int64_t fillFrom) {
  const File f = File::OpenRead(path);
  SetProgressPosition(ProgressBar::Single, 0);
  SetProgressMaximum(ProgressBar::Single, f.Size());
  return ReadImageDigest(f, fillFrom, SingleFileProgress());
}

std::function<bool(std::int64_t, std::int64_t)> RomSession::SingleFileProgress() {
  return [this, last = std::chrono::steady_clock::now()](std::int64_t done, std::int64_t) mutable {
    if (std::chrono::steady_clock::now() - last < std::chrono::milliseconds(100)) return true;
    SetProgressPosition(ProgressBar::Single, done);
    LetEventsRun();
    last = std::chrono::steady_clock::now();
    return !haltRequested_;
  };
}

bool RomSession::WithUnpacked(const RomFile& e,
                              const std::function<void(const std::string& image)>& use) {
  EntryScratch scratch;
  ArchiveHandler* archives = RowArchives();
  if (archives == nullptr || !IsSafeEntryName(e.FileName) || !scratch.Make()) return false;
  const std::string image = scratch.folder() + e.FileName;
  ShowStepStatus(MakeMessage(CoreMessage::Id::Unpacking, {e.FileName}));
  const UnpackResult result = UnpackEntryInto(*this, *archives, e, scratch.folder(), true);
  LogUnpackFailure(*this, e, result);
  if (!result.done() || !IsPresent(image)) return false;
  use(image);
  return true;
}

std::optional<VerifyOutcome> RomSession::VerifyImageFile(const std::string& path, RomTypes type,
                                                         const RomCatalogue& catalogue) {
  const File f = File::OpenRead(path);
  SetProgressPosition(ProgressBar::Single, 0);
  SetProgressMaximum(ProgressBar::Single, f.Size());
  const std::optional<ImageDigest> digest = ReadImageDigest(f, -1, SingleFileProgress());
  if (!digest) return std::nullopt;
  VerifyOutcome out = DecideImage(catalogue, type, *digest);
  if (!IsHashedMatch(out)) return out;
  const std::optional<std::string> differs = HashDiffersShown(f, digest->Size, out);
  if (!differs) return std::nullopt;
  return HashVerdict(std::move(out), digest->Crc, *differs);
}

std::optional<std::string> RomSession::HashDiffersShown(const File& f, std::int64_t imageSize,
                                                        const VerifyOutcome& dump) {
  SetProgressPosition(ProgressBar::Single, 0);
  SetProgressMaximum(ProgressBar::Single, std::max(imageSize, dump.FullSize));
  return DumpHashDiffers(f, imageSize, dump, SingleFileProgress());
}

RomOutcome VerifyOutcomeOf(const RomFile& entry, const VerifyResult& result) {
  RomOutcome o;
  o.Subject = VerifyPathText(entry);
  if (result.Unreadable) {
    o.Kind = OutcomeKind::Error;
    o.Reason = OutcomeReason::CannotRead;
    o.Detail = result.ErrorDetail;
    return o;
  }
  o.Listed = result.FromArchiveRecords;
  o.Title = result.Outcome.Title;
  switch (result.Outcome.State) {
    case VerifyState::Verified:
      o.Kind = OutcomeKind::Verified;
      break;
    case VerifyState::VerifiedTrimmed:
      o.Kind = OutcomeKind::VerifiedTrimmed;
      break;
    case VerifyState::Mismatch:
      o.Kind = OutcomeKind::Mismatch;
      o.Detail = result.Outcome.HashDiffers;
      break;
    case VerifyState::Unknown:
      o.Kind = OutcomeKind::Unknown;
      o.Title.clear();
      break;
  }
  return o;
}

std::string VerifyLogLine(const RomFile& entry, const VerifyResult& result) {
  return OutcomeLogLine(VerifyOutcomeOf(entry, result));
}

namespace {

// Loading a DAT shows no bar and cannot be stopped.
class QuietObserver final : public ArchiveObserver {
 public:
  void SetUnpackMaximum(std::int64_t) override {}
  void SetUnpackPosition(std::int64_t) override {}
  void ProcessEvents() override {}
  bool StopRequested() const override { return false; }
};

bool IsDatEntryName(const std::string& name) {
  const std::string lower = AsciiLower(name);
  const auto endsWith = [&](std::string_view tail) {
    return lower.size() > tail.size() &&
           lower.compare(lower.size() - tail.size(), tail.size(), tail.data(), tail.size()) == 0;
  };
  return endsWith(".dat") || endsWith(".xml");
}

void ReadZippedDats(ArchiveHandler& archives, const std::string& path, RomCatalogue& catalogue) {
  const ArchiveListing listing = archives.ScanArchive(PackTypes::packZIP, path);
  if (listing.failure != ArchiveFailure::None) {
    throw CatalogueError("Cannot read DAT file: " + path + ": " + listing.reason);
  }
  std::size_t read = 0;
  QuietObserver quiet;
  for (const ArchiveEntry& entry : listing.entries) {
    if (!IsDatEntryName(entry.name)) continue;
    const std::string source = path + "/" + entry.name;
    UnpackRequest request;
    request.kind = PackTypes::packZIP;
    request.archivePath = path;
    request.entryName = entry.name;
    request.entryIndex = entry.index;
    request.entrySize = entry.size;
    DatStream stream(catalogue, source);
    // The reader's errors cannot cross the archive layer: kept, and the read stopped.
    std::exception_ptr failed;
    const UnpackResult result = archives.ReadEntry(
        request,
        [&](const char* data, std::size_t size) {
          try {
            stream.Feed(data, size);
            return true;
          } catch (...) {
            failed = std::current_exception();
            return false;
          }
        },
        quiet);
    if (failed) std::rethrow_exception(failed);
    if (!result.done()) {
      throw CatalogueError("Cannot read DAT file: " + source + ": " +
                           (result.reason.empty() ? "damaged entry" : result.reason));
    }
    stream.Finish();
    ++read;
  }
  if (read == 0) throw CatalogueError("No .dat or .xml file in ZIP archive: " + path);
}

}  // namespace

DatArchiveReader ZippedDatReader(ArchiveHandler& archives) {
  return [&archives](const std::string& path, RomCatalogue& catalogue) {
    ReadZippedDats(archives, path, catalogue);
  };
}

std::string BuildCatalogue(RomCatalogue& catalogue, const std::vector<std::string>& dats,
                           const std::vector<std::string>& dataFolders, ArchiveHandler* archives) {
  const DatArchiveReader zipped = archives ? ZippedDatReader(*archives) : DatArchiveReader();
  // The DATs first: a dump both know is named as the DAT the user chose names it.
  for (const std::string& dat : dats) catalogue.AddDat(dat, zipped);
  // The releases the build worked out of the built-in list spare reading the whole list.
  if (const auto builtIn = BuiltInReleases(); builtIn && FindRomListOverride(dataFolders).empty()) {
    catalogue.AddBuiltInList(*builtIn);
    return {};
  }
  RomDatabase db = LoadRomDatabase(dataFolders);
  catalogue.AddBuiltInList(db.entries);
  return db.error;
}

void RomSession::KeepVerifyResult(std::size_t row, RomFile& e, const VerifyResult& result) {
  RomOutcome outcome = VerifyOutcomeOf(e, result);
  std::string title;
  if (!result.Unreadable && (result.Outcome.State == VerifyState::Verified ||
                             result.Outcome.State == VerifyState::VerifiedTrimmed)) {
    title = result.Outcome.Title;
  }
  // A title is the identified dump's: an image that no longer matches loses the one it had.
  found_.SetTitle(shown_[row], title);
  found_.SetOutcome(shown_[row], outcome);
  e.Title = std::move(title);
  e.Outcome = std::move(outcome);
  // The entry's outcome is told: the result's line, logged by the caller, tells it again.
  if (outcomeEntry_ == row) outcomeTold_ = true;
}

namespace {

// The decision for an archived image from its archive's records alone (a quick verify); nothing
// when the archive keeps no record of it.
std::optional<VerifyOutcome> RecordsVerdict(ArchiveHandler& archives, const RomCatalogue& catalogue,
                                            PackTypes kind, const std::string& archivePath,
                                            const std::string& entryName, std::int64_t entryIndex,
                                            RomTypes type) {
  const std::optional<ImageDigest> listed =
      archives.EntryDigest(kind, archivePath, entryName, entryIndex);
  if (!listed) return std::nullopt;
  return DecideImage(catalogue, type, *listed);
}

// A quick verify of many zipped entries, one at a time: while the run's thread handles an entry
// (its outcome kept, its line written), a second thread reads the records and heads of the
// entries after it, with an archive layer of its own, and decides them just as the step would.
// Each entry is decided by whichever thread claims it first: the run's thread decides the one it
// needs when the other has not come to it, and while that one is still being decided it decides
// later ones meanwhile, so neither thread waits while there is work. Decisions wait in a ring of
// kAhead places, so the memory does not grow with the archive.
class RecordsAhead {
 public:
  struct Item {
    std::uint32_t archive = 0;  // its place in the archives' paths
    std::string name;
    std::int64_t index = -1;
    RomTypes type = RomTypes::romNone;
  };

  RecordsAhead(std::unique_ptr<ArchiveHandler> archives, const RomCatalogue& catalogue,
               std::vector<std::string> archivePaths, std::vector<Item> items)
      : archives_(std::move(archives)),
        catalogue_(catalogue),
        archivePaths_(std::move(archivePaths)),
        items_(std::move(items)),
        ring_(kAhead),
        thread_([this] { Work(); }) {}

  ~RecordsAhead() {
    stop_.store(true);
    taken_.fetch_add(kAhead);
    taken_.notify_all();
    thread_.join();
  }
  RecordsAhead(const RecordsAhead&) = delete;
  RecordsAhead& operator=(const RecordsAhead&) = delete;

  // The decision for item `k` (asked for in ascending order), as RecordsVerdict gives it; nothing
  // where the records could not tell (the entry is then read). What the run's thread decides
  // itself it decides with `archives`, its own archive layer.
  std::optional<VerifyOutcome> Take(std::size_t k, ArchiveHandler& archives) {
    Slot& slot = ring_[k % kAhead];
    const auto done = static_cast<std::uint32_t>(k + 1);
    std::optional<VerifyOutcome> out;
    for (;;) {
      std::size_t next = next_.load(std::memory_order_acquire);
      // Not begun: decided here. Items skipped on the way (a caller may) are claimed with it.
      if (next <= k) {
        if (!next_.compare_exchange_weak(next, k + 1)) continue;
        out = Decide(k, archives);
        break;
      }
      std::uint32_t seen = slot.done.load(std::memory_order_acquire);
      if (seen == done) {
        out = std::move(slot.out);
        slot.out.reset();
        break;
      }
      // Being decided by the other thread: a later one is decided here meanwhile, in its place in
      // the ring (free: every item before `k` has been taken).
      if (next < k + kAhead && next < items_.size()) {
        if (next_.compare_exchange_weak(next, next + 1)) Publish(next, Decide(next, archives));
        continue;
      }
      slot.done.wait(seen, std::memory_order_acquire);
    }
    // The other thread hears of the taken ones a chunk at a time: one wake-up per chunk at most.
    if (k + 1 >= told_ + kChunk) {
      told_ = k + 1;
      taken_.store(told_, std::memory_order_release);
      taken_.notify_one();
    }
    return out;
  }

 private:
  static constexpr std::size_t kAhead = 1024;
  static constexpr std::size_t kChunk = 64;

  struct Slot {
    std::optional<VerifyOutcome> out;
    std::atomic<std::uint32_t> done{0};  // the item's number plus one once `out` holds it
  };

  std::optional<VerifyOutcome> Decide(std::size_t k, ArchiveHandler& archives) const {
    try {
      const Item& item = items_[k];
      return RecordsVerdict(archives, catalogue_, PackTypes::packZIP, archivePaths_[item.archive],
                            item.name, item.index, item.type);
    } catch (...) {
      // The run's thread reads the entry instead.
      return std::nullopt;
    }
  }

  void Publish(std::size_t k, std::optional<VerifyOutcome> out) {
    Slot& slot = ring_[k % kAhead];
    slot.out = std::move(out);
    slot.done.store(static_cast<std::uint32_t>(k + 1), std::memory_order_release);
    slot.done.notify_one();
  }

  void Work() {
    archives_->RunStarts();
    for (std::size_t k = next_.load(std::memory_order_acquire); k < items_.size();
         k = next_.load(std::memory_order_acquire)) {
      for (std::size_t taken = taken_.load(std::memory_order_acquire); k >= taken + kAhead;
           taken = taken_.load(std::memory_order_acquire)) {
        if (stop_.load()) return;
        taken_.wait(taken, std::memory_order_acquire);
      }
      if (stop_.load()) return;
      if (next_.compare_exchange_weak(k, k + 1)) Publish(k, Decide(k, *archives_));
    }
    archives_->RunEnds();
  }

  std::unique_ptr<ArchiveHandler> archives_;
  const RomCatalogue& catalogue_;
  const std::vector<std::string> archivePaths_;
  const std::vector<Item> items_;
  std::vector<Slot> ring_;
  std::atomic<std::size_t> next_{0};   // the first item no thread has claimed
  std::size_t told_ = 0;               // what the run's thread last told in taken_
  std::atomic<std::size_t> taken_{0};  // items the run's thread is done with, by chunks
  std::atomic<bool> stop_{false};
  std::thread thread_;  // last: started once the rest is ready
};

}  // namespace

// The verify run's step: each entry read and decided against the catalogue, its result kept on
// it and handed on; nothing is written, counted or summed up (the callers tally the results).
class RomSession::VerifyStep final : public RomSession::RunStep {
 public:
  VerifyStep(RomSession& session, const RomCatalogue& catalogue, const VerifyResultSink& onResult,
             bool quick)
      : session_(session), catalogue_(catalogue), onResult_(onResult), quick_(quick) {}
  bool Writes() const override { return false; }
  CoreMessage WorkingText(const std::string& fileName) const override {
    return MakeMessage(CoreMessage::Id::Verifying, {fileName});
  }
  void Start() override;
  void Entry(std::size_t row) override;
  // A quick verify of a ZIP entry reads its header only.
  std::int64_t WorkBytes(const RomSession& session, std::size_t row) const override {
    if (quick_ && session.ShownFound(row).pack == PackTypes::packZIP) {
      return static_cast<std::int64_t>(std::tuple_size_v<decltype(ImageDigest::Head)>);
    }
    return RunStep::WorkBytes(session, row);
  }

 private:
  // What the image's bytes (or its archive's records) say; nothing when it could not be read or
  // a stop ended the read.
  std::optional<VerifyOutcome> Decide(const RomFile& e, VerifyResult& result);
  // A zipped image read from its archive straight into the digest, with no copy on disk; sets
  // `unpackInstead` when only an unpacked copy can settle it.
  std::optional<VerifyOutcome> ReadZipped(const RomFile& e, bool& unpackInstead);

  RomSession& session_;
  const RomCatalogue& catalogue_;
  const VerifyResultSink& onResult_;
  bool quick_;
  // In a quick verify of many zipped entries on more than one core: their decisions, made ahead.
  std::unique_ptr<RecordsAhead> ahead_;
  std::vector<std::size_t> aheadItem_;  // each shown row's item there; kNoItem for none
  static constexpr std::size_t kNoItem = static_cast<std::size_t>(-1);
};

void RomSession::VerifyStep::Start() {
  RomSession& s = session_;
  // Worth a thread only for many entries, and only where the walk works on one at a time.
  constexpr std::size_t kEnoughEntries = 256;
  if (!quick_ || s.archives_ == nullptr || s.Jobs() < 2 || s.WalksInParallel(*this)) return;
  std::vector<std::string> archivePaths;
  std::uint32_t lastArchive = SharedPaths::kNone;
  std::vector<RecordsAhead::Item> items;
  items.reserve(s.ShownCount());
  std::vector<std::size_t> itemOf(s.ShownCount(), kNoItem);
  for (std::size_t place = 0; place < s.ShownCount(); ++place) {
    const std::size_t row = s.runOrder_[place];
    const FoundEntry& f = s.ShownFound(row);
    if (!s.RowInRun(row) || f.pack != PackTypes::packZIP || !f.IsPacked()) continue;
    itemOf[row] = items.size();
    // The entries of one archive come one after another: its path is kept once.
    if (f.archive != lastArchive) {
      lastArchive = f.archive;
      archivePaths.push_back(s.found_.Archive(s.shown_[row]));
    }
    items.push_back(
        {static_cast<std::uint32_t>(archivePaths.size() - 1), f.name, f.entryIndex, f.type});
  }
  if (items.size() < kEnoughEntries) return;
  std::unique_ptr<ArchiveHandler> archives = s.archives_->NewHandler();
  if (!archives) return;
  aheadItem_ = std::move(itemOf);
  ahead_ = std::make_unique<RecordsAhead>(std::move(archives), catalogue_, std::move(archivePaths),
                                          std::move(items));
}

void RomSession::VerifyStep::Entry(std::size_t row) {
  RomFile e = session_.RowEntry(row);
  VerifyResult result;
  result.Entry = &e;
  result.Row = row;
  std::optional<VerifyOutcome> outcome;
  try {
    outcome = Decide(e, result);
    // A stopped read tells nothing about the image.
    if (session_.haltRequested_) return;
    if (!outcome) result.Unreadable = true;
  } catch (const std::system_error& err) {
    result.ErrorDetail = err.code().message();
    result.Unreadable = true;
  }
  if (outcome) result.Outcome = std::move(*outcome);
  // Kept and handed on in the list's order, from the run's own thread.
  session_.OnLoopThread(
      [this, row](RomFile& entry, VerifyResult& handed) {
        handed.Entry = &entry;
        session_.KeepVerifyResult(row, entry, handed);
        onResult_(handed);
      },
      e, result);
}

std::optional<VerifyOutcome> RomSession::VerifyStep::Decide(const RomFile& e,
                                                            VerifyResult& result) {
  RomSession& s = session_;
  ArchiveHandler* archives = s.RowArchives();
  if (quick_ && e.IsPacked && archives != nullptr) {
    // Only the records: no stronger hash can be checked without the bytes.
    std::optional<VerifyOutcome> listed =
        ahead_ && aheadItem_[result.Row] != kNoItem
            ? ahead_->Take(aheadItem_[result.Row], *archives)
            : RecordsVerdict(*archives, catalogue_, e.PackType, e.PackedFile, e.FileName,
                             e.EntryIndex, e.RomType);
    if (listed) {
      result.FromArchiveRecords = true;
      return listed;
    }
  }
  if (!e.IsPacked) {
    s.UndoInterruptedRestoreOf(e.FileFullPath);
    return s.VerifyImageFile(e.FileFullPath, e.RomType, catalogue_);
  }
  if (e.PackType == PackTypes::packZIP && s.RowArchives() != nullptr) {
    bool unpackInstead = false;
    std::optional<VerifyOutcome> read = ReadZipped(e, unpackInstead);
    if (!unpackInstead) return read;
  }
  std::optional<VerifyOutcome> outcome;
  s.WithUnpacked(e, [&](const std::string& image) {
    outcome = s.VerifyImageFile(image, e.RomType, catalogue_);
  });
  return outcome;
}

std::optional<VerifyOutcome> RomSession::VerifyStep::ReadZipped(const RomFile& e,
                                                                bool& unpackInstead) {
  RomSession& s = session_;
  ArchiveHandler* archives = s.RowArchives();
  // The hash a DAT gives for the dump is taken in the same read when the archive's records
  // foretell the match: the records are only believed once the bytes agree.
  std::optional<DumpHasher> hasher;
  if (const auto listed =
          archives->EntryDigest(e.PackType, e.PackedFile, e.FileName, e.EntryIndex)) {
    const VerifyOutcome foretold = DecideImage(catalogue_, e.RomType, *listed);
    if (IsHashedMatch(foretold)) hasher.emplace(foretold.Hashes);
  }
  const UnpackRequest request = EntryRequest(e);
  s.ShowStepStatus(MakeMessage(CoreMessage::Id::Unpacking, {e.FileName}));
  DigestBuilder digest;
  SessionUnpackObserver observer(s);
  const UnpackResult result = archives->ReadEntry(
      request,
      [&](const char* data, std::size_t size) {
        digest.Add(data, size);
        if (hasher) hasher->Update(data, size);
        return true;
      },
      observer);
  if (!result.done()) {
    LogUnpackFailure(s, e, result);
    return std::nullopt;
  }
  const ImageDigest& read = digest.Digest();
  VerifyOutcome out = DecideImage(catalogue_, e.RomType, read);
  if (!IsHashedMatch(out)) return out;
  if (!hasher || !hasher->Decides(out.Hashes)) {
    // A match the records did not foretell: the unpacked copy is hashed instead.
    unpackInstead = true;
    return std::nullopt;
  }
  s.SetProgressPosition(ProgressBar::Single, 0);
  s.SetProgressMaximum(ProgressBar::Single, std::max(read.Size, out.FullSize));
  const std::optional<std::string> differs = hasher->Finish(read.Size, out, s.SingleFileProgress());
  if (!differs) return std::nullopt;
  return HashVerdict(std::move(out), read.Crc, *differs);
}

void RomSession::VerifyRun(const RomCatalogue& catalogue, const VerifyResultSink& onResult,
                           bool quick) {
  VerifyStep step(*this, catalogue, onResult, quick);
  RunRows(step);
}

}  // namespace cw
