// Finding: one thing wrong with one file of the suite, as the checker
// reports it, with what --repair does about it (when it can do anything).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace varn::check {

// A file (or directory) of the suite by both its names: the DOS name the
// suite uses and the host path it maps to (for messages), with the path
// through which the checker reaches it (its directory's descriptor, see
// SuiteDirectory; empty when its directory is not followed).
struct CheckedFile {
  std::string dos;
  std::filesystem::path host;
  std::filesystem::path access;
  bool repairable = false;  // its directory lets --repair change it
};

enum class Severity { warning, error };

// What --repair can do about a finding.
enum class RepairAction {
  none,
  rebuild_index,    // build the index again from its table
  fix_record_count, // header count and end mark to the whole records the file holds
  remove_leftover,  // a stale temporary of a killed station
};

struct Finding {
  Finding(CheckedFile file_, std::string kind_, Severity severity_, std::string message_)
      : file(std::move(file_)), kind(std::move(kind_)), severity(severity_), message(std::move(message_)) {}

  CheckedFile file;
  std::string kind;  // short and stable, for monitoring: "record-count", "index" ...
  Severity severity = Severity::error;
  std::string message;  // what is wrong
  RepairAction action = RepairAction::none;
  std::string repair;   // what --repair does, in words; empty when it does nothing
  // The table whose lock governs the repair (the index's table for an
  // index), reached through its directory's descriptor.
  std::filesystem::path table;
  // fix_record_count: the fields a record past the count must fill to be
  // counted (see complete_uncounted_records).
  std::vector<std::string> needed_fields;
  bool repaired = false;
  std::string outcome;  // after an attempt: why it was not repaired

  bool repairable() const { return action != RepairAction::none; }
};

class Findings {
 public:
  Finding& add(Finding finding) {
    list_.push_back(std::move(finding));
    return list_.back();
  }
  std::vector<Finding>& list() { return list_; }
  const std::vector<Finding>& list() const { return list_; }
  int count(Severity severity) const {
    int n = 0;
    for (const Finding& f : list_) n += f.severity == severity;
    return n;
  }

 private:
  std::vector<Finding> list_;
};

}  // namespace varn::check
