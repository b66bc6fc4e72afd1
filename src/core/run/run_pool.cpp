// Runs that work on several entries at once. A worker thread works on its own copy of an entry;
// what that work tells the session (log lines, outcomes, counts, message boxes) is kept with the
// entry and applied on the run's own thread in the list's order, so that the log, the counters
// and the rows come out as a run of one entry after another gives them. Entries that share a name
// on disk (the image, its result, the name a rename gives it) are worked on one after another in
// the list's order, so that each sees what the one before it left.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <thread>
#include <unordered_map>

#include "core/base/text_util.h"
#include "core/entries/archive_handler.h"
#include "core/platform/file_io.h"
#include "core/run/output_mode.h"
#include "core/run/run_step.h"

namespace cw {

struct RomSession::RowWork {
  RomSession* session = nullptr;
  std::size_t row = 0;
  RomFile entry;
  std::vector<std::function<void()>> deferred;
  std::optional<MadeBackup> madeBackup;
  ArchiveHandler* archives = nullptr;
  // How far its current read or write has come, in bytes, at most the entry's size: the run's
  // thread reads it for the whole-run bar.
  std::atomic<std::int64_t> bytes{0};
  std::int64_t size = 0;
  std::exception_ptr failure;
  // Taken off the queue after a stop: never started, so nothing of it is told.
  bool skipped = false;
};

thread_local RomSession::RowWork* RomSession::rowWork_ = nullptr;

RomSession::RowWork* RomSession::Working() const {
  return rowWork_ != nullptr && rowWork_->session == this ? rowWork_ : nullptr;
}

bool RomSession::DeferToCommit(std::function<void()> apply) {
  RowWork* w = Working();
  if (w == nullptr) return false;
  w->deferred.push_back(std::move(apply));
  return true;
}

RomFile RomSession::RowEntry(std::size_t row) const {
  const RowWork* w = Working();
  return w != nullptr ? w->entry : ShownEntry(row);
}

ArchiveHandler* RomSession::RowArchives() {
  RowWork* w = Working();
  return w != nullptr ? w->archives : archives_;
}

void RomSession::ShowStepStatus(const CoreMessage& status) {
  if (Working() == nullptr) host_.ShowStatus(status);
}

void RomSession::LetEventsRun() {
  if (Working() == nullptr) host_.ProcessEvents();
}

std::optional<RomSession::MadeBackup>& RomSession::BackupSlot() {
  RowWork* w = Working();
  return w != nullptr ? w->madeBackup : madeBackup_;
}

void RomSession::WorkerProgress(std::int64_t position) {
  RowWork* w = Working();
  const std::int64_t shown = std::min(std::max<std::int64_t>(position, 0), w->size);
  if (shown > w->bytes.load(std::memory_order_relaxed)) {
    w->bytes.store(shown, std::memory_order_relaxed);
  }
}

unsigned RomSession::Jobs() const {
  if (jobs_ != 0) return jobs_;
  return std::max(1u, std::thread::hardware_concurrency());
}

// The workers, and which entry of the run goes to which when: the entries in the walk's order,
// each started once no entry before it that shares a name with it is still waiting or running.
// Entries are queued well ahead of the workers and the run's thread is woken for a batch of
// finished ones, not for each: a collection of small images costs a handful of thread switches
// per batch rather than several per image.
class RomSession::RowPool {
 public:
  RowPool(RomSession& session, RunStep& step, unsigned jobs);
  ~RowPool();
  RowPool(const RowPool&) = delete;
  RowPool& operator=(const RowPool&) = delete;

  enum class State : std::uint8_t { Waiting, Running, Done, Committed };
  struct Slot {
    std::size_t place = 0;
    std::size_t row = 0;
    State state = State::Waiting;
    bool keyed = false;
    // Hashes of the names it touches on disk: two entries that share one never run at once (a
    // hash that two names share only makes them wait for each other).
    std::vector<std::uint64_t> keys;
    std::unique_ptr<RowWork> work;
  };

  // Queues the waiting entries that may start, up to the window's worth.
  void Dispatch();
  // Waits until the workers have finished a batch of entries (or all they had), or `wait` has
  // passed; frees their names.
  void AwaitFinished(std::chrono::milliseconds wait);
  // The next entry to commit, once it is done; with `stopped`, entries never started are passed.
  Slot* NextToCommit(bool stopped);
  void Committed(Slot& slot);
  bool AllCommitted() const { return next_ == slots_.size(); }
  std::size_t Running() const { return queued_; }
  std::int64_t TotalBytes() const { return totalBytes_; }
  std::int64_t BytesDone() const;
  // The row the next commit is of, if any.
  std::optional<std::size_t> NextRow() const;

 private:
  void Work(ArchiveHandler* archives);
  const std::vector<std::uint64_t>& KeysOf(Slot& slot);
  bool KeysFree(const std::vector<std::uint64_t>& keys) const;
  // Makes the slot's work, holding its names; Dispatch queues it.
  RowWork* Start(Slot& slot);

  RomSession& session_;
  RunStep& step_;
  const std::size_t window_;
  bool ownArchives_ = false;
  std::vector<Slot> slots_;
  std::size_t next_ = 0;    // the first slot not committed
  std::size_t queued_ = 0;  // queued or running

  std::int64_t totalBytes_ = 0;
  std::int64_t committedBytes_ = 0;
  std::unordered_map<std::uint64_t, std::size_t> heldKeys_;
  PlaceKeys places_;

  // Shared with the workers.
  std::mutex mutex_;
  std::condition_variable todoReady_;
  std::condition_variable doneReady_;
  std::deque<RowWork*> todo_;
  std::vector<RowWork*> finished_;
  std::size_t wanted_ = 1;  // finished entries that are worth waking the run's thread for
  std::size_t idle_ = 0;    // workers waiting for work
  bool closing_ = false;
  std::vector<std::unique_ptr<ArchiveHandler>> handlers_;
  std::vector<std::thread> threads_;
};

RomSession::RowPool::RowPool(RomSession& session, RunStep& step, unsigned jobs)
    : session_(session), step_(step), window_(std::max<std::size_t>(64, 16 * jobs)) {
  for (std::size_t place = 0; place < session.shown_.size(); ++place) {
    const std::size_t row = session.runOrder_[place];
    if (!session.RowInRun(row)) continue;
    Slot slot;
    slot.place = place;
    slot.row = row;
    slots_.push_back(std::move(slot));
    totalBytes_ += std::max<std::int64_t>(session.ShownSize(row), 0);
  }
  // Each worker unpacks with an archive layer of its own where the layer can give one; else the
  // one layer is used by one entry at a time.
  ownArchives_ = session.archives_ != nullptr;
  for (unsigned i = 0; i < jobs && ownArchives_; ++i) {
    handlers_.push_back(session.archives_->NewHandler());
    ownArchives_ = handlers_.back() != nullptr;
    if (ownArchives_) handlers_.back()->RunStarts();
  }
  if (!ownArchives_) handlers_.clear();
  for (unsigned i = 0; i < jobs; ++i) {
    ArchiveHandler* archives = ownArchives_ ? handlers_[i].get() : session.archives_;
    threads_.emplace_back([this, archives] { Work(archives); });
  }
}

RomSession::RowPool::~RowPool() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    todo_.clear();
  }
  todoReady_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void RomSession::RowPool::Work(ArchiveHandler* archives) {
  for (;;) {
    RowWork* w = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ++idle_;
      todoReady_.wait(lock, [this] { return closing_ || !todo_.empty(); });
      --idle_;
      if (closing_) return;
      w = todo_.front();
      todo_.pop_front();
    }
    w->archives = archives;
    rowWork_ = w;
    w->skipped = session_.haltRequested_;
    try {
      if (!w->skipped) {
        step_.Entry(w->row);
        session_.RemoveUnusedBackup();
      }
    } catch (...) {
      w->failure = std::current_exception();
    }
    rowWork_ = nullptr;
    bool wake = false;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      finished_.push_back(w);
      wake = finished_.size() >= wanted_ || todo_.empty();
    }
    if (wake) doneReady_.notify_one();
  }
}

const std::vector<std::uint64_t>& RomSession::RowPool::KeysOf(Slot& slot) {
  if (slot.keyed) return slot.keys;
  slot.keyed = true;
  std::vector<std::uint64_t>& keys = slot.keys;
  const auto add = [&keys](const std::string& key) {
    const std::uint64_t hash = std::hash<std::string>{}(key);
    if (std::find(keys.begin(), keys.end(), hash) == keys.end()) keys.push_back(hash);
  };
  if (session_.ShownFound(slot.row).IsPacked() && !ownArchives_) add("archives");
  // A verify writes nothing: its entries share no name on disk.
  if (!step_.Writes()) return keys;
  const RomFile e = session_.ShownEntry(slot.row);
  const CartwhittlerSettings& options = session_.runOptions_;
  const std::string result = OutputFolderFor(options, e) + e.FileName;
  add("name:" + places_.Of(result));
  const std::string bare = NameWithoutSceneNumber(ExtractFileName(result));
  if (options.RemoveSceneNumbers && !bare.empty()) {
    add("name:" + places_.Of(ExtractFilePath(result) + bare));
  }
  if (!e.IsPacked) {
    if (result != e.FileFullPath) add("name:" + places_.Of(e.FileFullPath));
    // A second name of the same file is the same image.
    if (const auto info = StatPath(e.FileFullPath)) add("file:" + info->identity.Text());
  }
  return keys;
}

bool RomSession::RowPool::KeysFree(const std::vector<std::uint64_t>& keys) const {
  return std::none_of(keys.begin(), keys.end(),
                      [this](std::uint64_t key) { return heldKeys_.count(key) != 0; });
}

void RomSession::RowPool::Dispatch() {
  // The names of entries that wait keep later entries of the same names waiting behind them.
  std::unordered_map<std::uint64_t, std::size_t> waiting;
  std::vector<RowWork*> started;
  const std::size_t end = std::min(slots_.size(), next_ + window_);
  for (std::size_t i = next_; i < end && queued_ < window_; ++i) {
    Slot& slot = slots_[i];
    if (slot.state != State::Waiting) continue;
    const std::vector<std::uint64_t>& keys = KeysOf(slot);
    const bool free =
        KeysFree(keys) && std::none_of(keys.begin(), keys.end(),
                                       [&](std::uint64_t key) { return waiting.count(key) != 0; });
    if (free) {
      started.push_back(Start(slot));
    } else {
      for (const std::uint64_t key : keys) ++waiting[key];
    }
  }
  if (started.empty()) return;
  // Queued at once, so that a worker woken for the first does not sleep again before the next.
  std::size_t idle = 0;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    todo_.insert(todo_.end(), started.begin(), started.end());
    idle = idle_;
  }
  if (idle > 1 && started.size() > 1) {
    todoReady_.notify_all();
  } else if (idle != 0) {
    todoReady_.notify_one();
  }
}

RomSession::RowWork* RomSession::RowPool::Start(Slot& slot) {
  for (const std::uint64_t key : slot.keys) ++heldKeys_[key];
  slot.state = State::Running;
  slot.work = std::make_unique<RowWork>();
  RowWork& w = *slot.work;
  w.session = &session_;
  w.row = slot.row;
  w.entry = session_.ShownEntry(slot.row);
  w.size = std::max<std::int64_t>(w.entry.RomSize, 0);
  ++queued_;
  return &w;
}

void RomSession::RowPool::AwaitFinished(std::chrono::milliseconds wait) {
  std::vector<RowWork*> finished;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Half the queue finished is a batch: the other half keeps the workers busy meanwhile.
    wanted_ = std::max<std::size_t>(1, queued_ / 2);
    if (queued_ != 0) {
      doneReady_.wait_for(lock, wait, [this] {
        return finished_.size() >= wanted_ || (!finished_.empty() && todo_.empty());
      });
    }
    finished.swap(finished_);
  }
  for (RowWork* w : finished) {
    const auto slot = std::find_if(slots_.begin() + static_cast<std::ptrdiff_t>(next_),
                                   slots_.end(), [w](const Slot& s) { return s.work.get() == w; });
    --queued_;
    if (w->skipped) {
      slot->state = State::Waiting;
      slot->work.reset();
    } else {
      slot->state = State::Done;
    }
    for (const std::uint64_t key : slot->keys) {
      const auto held = heldKeys_.find(key);
      if (--held->second == 0) heldKeys_.erase(held);
    }
  }
}

RomSession::RowPool::Slot* RomSession::RowPool::NextToCommit(bool stopped) {
  while (next_ < slots_.size()) {
    Slot& slot = slots_[next_];
    if (slot.state == State::Done) return &slot;
    if (!stopped || slot.state != State::Waiting) return nullptr;
    ++next_;  // stopped before it started: nothing of it is told
  }
  return nullptr;
}

void RomSession::RowPool::Committed(Slot& slot) {
  committedBytes_ += slot.work->size;
  slot.state = State::Committed;
  slot.work.reset();
  std::vector<std::uint64_t>().swap(slot.keys);
  ++next_;
}

std::int64_t RomSession::RowPool::BytesDone() const {
  std::int64_t done = committedBytes_;
  const std::size_t end = std::min(slots_.size(), next_ + window_);
  for (std::size_t i = next_; i < end; ++i) {
    const Slot& slot = slots_[i];
    if (slot.state == State::Done) done += slot.work->size;
    if (slot.state == State::Running) done += slot.work->bytes.load(std::memory_order_relaxed);
  }
  return done;
}

std::optional<std::size_t> RomSession::RowPool::NextRow() const {
  if (next_ >= slots_.size()) return std::nullopt;
  return slots_[next_].row;
}

void RomSession::CommitRow(RowWork& work) {
  // What the worker's entry told is kept on the row now (its outcome, title and size); its
  // working fields end with its work, as in a run of one entry after another.
  workingRow_ = work.row;
  BeginEntryOutcome(work.row);
  for (const std::function<void()>& apply : work.deferred) apply();
  EndEntryOutcome();
  if (work.failure) std::rethrow_exception(work.failure);
}

bool RomSession::WalkRowsParallel(RunStep& step, unsigned jobs) {
  RowPool pool(*this, step, jobs);
  progressInBytes_ = true;
  SetProgressPosition(ProgressBar::Total, 0);
  SetProgressMaximum(ProgressBar::Total, pool.TotalBytes());
  std::size_t reached = 0;  // the places of the walk told to the step so far
  while (!pool.AllCommitted()) {
    const bool stopped = haltRequested_;
    if (stopped && pool.Running() == 0 && pool.NextToCommit(true) == nullptr) break;
    if (!stopped) pool.Dispatch();
    pool.AwaitFinished(std::chrono::milliseconds(50));
    while (RowPool::Slot* slot = pool.NextToCommit(haltRequested_)) {
      for (; reached <= slot->place; ++reached) step.Reached(reached);
      CommitRow(*slot->work);
      pool.Committed(*slot);
    }
    SetProgressPosition(ProgressBar::Total, pool.BytesDone());
    if (const auto row = pool.NextRow()) ShowWorkingText(step, *row);
    host_.ProcessEvents();
  }
  if (!haltRequested_) return true;
  step.Reached(reached);
  return false;
}

}  // namespace cw
