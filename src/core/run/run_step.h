#pragma once
// What one kind of run adds to the run loop (RomSession::RunRows). The loop takes the rows, their
// order and the options, keeps the window busy, moves the overall bar and the status text, sees
// Stop, follows the working row and the entry's outcome, and applies a filter typed meanwhile; a
// step says what is done to each entry and how the run starts and ends.
//
// Trim, restore and verify are the steps today. A new kind of run is one more class nested in
// RomSession (so that it reaches the session's shared entry steps), declared beside the others in
// rom_session.h, defined in its command's file, and handed to RunRows by that command.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/core_message.h"
#include "core/run/rom_session.h"

namespace cw {

class RomSession::RunStep {
 public:
  virtual ~RunStep() = default;
  // Whether the run writes images (trim, restore): it then counts in RunCounters.
  virtual bool Writes() const = 0;
  // The status text while the entry of that file name is worked on.
  virtual CoreMessage WorkingText(const std::string& fileName) const = 0;
  // Once the rows are taken and the window is busy, before the first entry.
  virtual void Start() {}
  // At each place of the walk (counting from 0), whether or not its row is in the run.
  virtual void Reached(std::size_t place) { (void)place; }
  // The work on shown row `row`, one the run takes.
  virtual void Entry(std::size_t row) = 0;
  // About how much work Entry(row) is, in bytes of a file read: the image's size, and eight
  // times that for an image in an archive (inflating costs about that much more), unless the step
  // knows better. It decides whether entries are worth handing to workers (RomSession::SetJobs).
  virtual std::int64_t WorkBytes(const RomSession& session, std::size_t row) const {
    const FoundEntry& found = session.ShownFound(row);
    return found.size * (found.IsPacked() ? 8 : 1);
  }
  // After the last entry of a run that was not stopped: before the window is idle again.
  virtual void Finish() {}
  // Then, once it is idle: the closing lines, with the run's time in milliseconds.
  virtual void Summary(std::int64_t ms) { (void)ms; }
};

// The steps of the runs that write (trim, restore): a fresh log and fresh counters, the entries
// counted as the walk goes, the results' folders and names tracked over the run.
class RomSession::WriteStep : public RomSession::RunStep {
 public:
  // `restore`: the counters are a restore's (RunCounters::Restore).
  WriteStep(RomSession& session, bool restore) : session_(session), restore_(restore) {}
  bool Writes() const override { return true; }
  CoreMessage WorkingText(const std::string& fileName) const override;
  void Start() override;
  void Reached(std::size_t place) override;
  void Finish() override;

 protected:
  RomSession& session_;

 private:
  bool restore_;
};

}  // namespace cw
