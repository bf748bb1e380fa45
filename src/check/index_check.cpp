#include "check/index_check.h"

#include <algorithm>
#include <thread>

#include "check/fast_hash.h"
#include "check/record_blocks.h"
#include "platform/db/ntx_verifier.h"
#include "platform/files/file_io.h"
#include "platform/values/ascii_text.h"
#include "suite/shown_text.h"

namespace varn::check {

namespace {

uint64_t key_hash(std::string_view key) { return bytes_hash(key.data(), key.size()); }

// An entry's hash: its key's, folded with its record number.
uint64_t entry_hash(uint64_t key_hash, uint32_t recno) {
  return hash_detail::fold(key_hash ^ hash_detail::k1, (recno * 0x9E3779B97F4A7C15ull) ^ hash_detail::k2);
}

// What the progress bar's functions give while a key is checked: a text no
// field holds, so that a key that still names them shows.
constexpr char kProgressMark[] = "\x01progress\x01";

// Two records of the table with every text field filled, differently in
// each record and at each position, so that two key expressions that give
// the same keys for both give the same keys for every record.
std::vector<std::string> probe_records(const db::DbfHeader& h) {
  std::vector<std::string> records;
  for (int k = 0; k < 2; ++k) {
    std::string r(h.record_length, ' ');
    for (size_t i = 0; i < h.fields.size(); ++i) {
      const db::FieldLayout& f = h.fields[i];
      if (f.spec.type != db::FieldType::character) continue;
      for (int j = 0; j < f.spec.length; ++j)
        r[f.offset + j] = static_cast<char>('A' + (static_cast<int>(i) * 7 + j * 3 + k * 11) % 26);
    }
    records.push_back(std::move(r));
  }
  return records;
}

}  // namespace

IndexCheck::IndexCheck(CheckedFile index, const CheckedTable& table, std::string expected_key)
    : index_(std::move(index)), table_(table), expected_key_(std::move(expected_key)) {
  // The progress bar's functions, which an index whose build was cut off
  // still names.
  functions_["FCINDEX"] = [] { return Value(std::string(kProgressMark)); };
  functions_["FNINDEX"] = [] { return Value(std::string(kProgressMark)); };
}

void IndexCheck::add(Findings& findings, std::string message) {
  Finding f{index_, "index", Severity::error, std::move(message)};
  f.action = RepairAction::rebuild_index;
  f.repair = "build the index again from the table";
  f.table = table_.file.access;
  findings.add(std::move(f));
}

bool IndexCheck::prepare() {
  opened_ = OpenedFile::open(index_);
  // No index yet: the help builds it when it is first needed.
  if (opened_.state() == OpenedFile::State::missing || opened_.state() == OpenedFile::State::unreachable)
    return false;
  if (!opened_.regular()) {
    refusal_ = opened_.refusal("the index");
    return true;  // the walk says so
  }
  std::vector<uint8_t> page(db::kNtxPageSize);
  size_t got = 0;
  if (!file_io::read_at(opened_.fd(), page.data(), page.size(), 0, got, index_.host)) return true;
  page.resize(got);
  Result<db::NtxHeader> h = db::NtxHeader::decode(page);
  if (!h) return true;
  header_ = *h;
  problem_ = key_problem(*header_);
  if (!problem_.empty()) expression_.reset();
  key_size_ = header_->key_size;
  decimals_ = header_->decimals;
  unique_ = header_->unique;
  return true;
}

std::string IndexCheck::key_problem(const db::NtxHeader& h) {
  const std::string stored = table_text(h.expression);
  auto parsed = db::KeyExpression::parse(h.expression, table_.shape.header.fields, functions_);
  if (!parsed)
    return "the key expression \"" + stored + "\" does not fit the table: " + table_text(parsed.status().message());
  auto expected = db::KeyExpression::parse(expected_key_, table_.shape.header.fields, functions_);
  if (!expected) return "";  // the table lacks the key's fields: said of the table
  // The two expressions compared by what they give, as the program's
  // reader evaluates them, on records that tell every field apart.
  bool progress = false, same = true;
  for (const std::string& probe : probe_records(table_.shape.header)) {
    const db::RecordView record(probe, table_.shape.header.fields, 1);
    const Value a = parsed->evaluate(record), b = expected->evaluate(record);
    std::string text = is_text(a) ? std::get<std::string>(a) : std::string();
    for (size_t at; (at = text.find(kProgressMark)) != std::string::npos;) {
      progress = true;
      text.erase(at, sizeof kProgressMark - 1);
    }
    same = same && is_text(a) && is_text(b) && text == std::get<std::string>(b);
  }
  if (!same) return "the index is on \"" + stored + "\", not on " + expected_key_;
  if (progress) {
    return "the stored key expression \"" + stored +
           "\" still names the progress bar's FCINDEX(), as only a build in progress has it: a build was cut off "
           "before it was finished";
  }
  expression_ = std::move(*parsed);
  span_ = expression_->record_span(h.key_size);
  const std::string blank(table_.shape.header.record_length, ' ');
  const db::RecordView blank_record(blank, table_.shape.header.fields, 1);
  const Value sample = expression_->evaluate(blank_record);
  if (is_text(sample) && std::get<std::string>(sample).size() != static_cast<size_t>(h.key_size)) {
    return "key size " + std::to_string(h.key_size) + ", but the key expression gives " +
           std::to_string(std::get<std::string>(sample).size()) + " characters";
  }
  return "";
}

Result<db::NtxReport> IndexCheck::walk_entries(bool detailed) {
  const uint32_t records = table_.readable_records();
  detailed_ = detailed;
  index_sum_ = entries_ = distinct_ = beyond_ = twice_ = 0;
  if (detailed) seen_.assign(static_cast<size_t>(records) + 1, false);
  repeated_ = {};
  previous_hash_ = 0;
  in_run_ = false;
  db::NtxVerifyOptions options;
  if (!detailed && opened_.size() >= kPartBytes) {
    // A large index is walked in parts side by side; where the parts show a
    // repeated key, one walk in order names it.
    Result<db::NtxReport> in_parts = walk_in_parts();
    if (!in_parts || !parts_repeat()) return in_parts;
    index_sum_ = entries_ = beyond_ = 0;
  }
  uint32_t previous_recno = 0;
  options.visit = [&](unsigned, std::string_view key, uint32_t recno) {
    const uint64_t hash = key_hash(key);
    index_sum_ += entry_hash(hash, recno);
    ++entries_;
    // Equal keys stand side by side: a run of them is a repeated key (told
    // by the keys' hashes, which is as good as the sums are).
    if (entries_ > 1 && hash == previous_hash_) {
      if (!in_run_ && ++repeated_.keys == 1) {
        repeated_.first = std::string(key);
        repeated_.records = {previous_recno};
        repeated_.sharing = 1;
      }
      if (repeated_.keys == 1) {
        if (repeated_.records.size() < kRecordsNamed) repeated_.records.push_back(recno);
        ++repeated_.sharing;
      }
      in_run_ = true;
    } else {
      in_run_ = false;
    }
    previous_hash_ = hash;
    previous_recno = recno;
    if (recno == 0 || recno > records) {
      if (beyond_++ == 0) first_beyond_ = recno;
    } else if (detailed) {
      if (seen_[recno]) {
        if (twice_++ == 0) first_twice_ = recno;
      } else {
        seen_[recno] = true;
        ++distinct_;
      }
    }
  };
  return db::verify_ntx(opened_.path(), options);
}

Result<db::NtxReport> IndexCheck::walk_in_parts() {
  const uint32_t records = table_.readable_records();
  db::NtxVerifyOptions options;
  options.parts = std::clamp(std::thread::hardware_concurrency(), 1u, kMostParts);
  parts_.assign(options.parts, PartSums{});
  options.restart = [&] { parts_.assign(parts_.size(), PartSums{}); };
  options.visit = [&](unsigned part, std::string_view key, uint32_t recno) {
    PartSums& p = parts_[part];
    const uint64_t hash = key_hash(key);
    p.sum += entry_hash(hash, recno);
    if (p.entries == 0) p.first_hash = hash;
    else if (hash == p.last_hash) p.repeat = true;
    p.last_hash = hash;
    ++p.entries;
    if ((recno == 0 || recno > records) && p.beyond++ == 0) p.first_beyond = recno;
  };
  Result<db::NtxReport> report = db::verify_ntx(opened_.path(), options);
  for (const PartSums& p : parts_) {
    index_sum_ += p.sum;
    entries_ += p.entries;
    if (p.beyond > 0 && beyond_ == 0) first_beyond_ = p.first_beyond;
    beyond_ += p.beyond;
  }
  return report;
}

bool IndexCheck::parts_repeat() const {
  const PartSums* before = nullptr;
  for (const PartSums& p : parts_) {
    if (p.entries == 0) continue;
    if (p.repeat || (before != nullptr && before->last_hash == p.first_hash)) return true;
    before = &p;
  }
  return false;
}

bool IndexCheck::walk(Findings& findings) {
  if (!refusal_.empty()) {
    findings.add({index_, opened_.state() == OpenedFile::State::link ? "link" : "index", Severity::error, refusal_});
    return false;
  }
  // The sums tell a sound index without a bit per record; a unique index
  // has no sums to lean on.
  Result<db::NtxReport> report = walk_entries(header_ && header_->unique);
  if (!report) {
    add(findings, report.status().is_corruption()
                      ? "damaged: " + with_host_path(report.status().message(), opened_, index_)
                      : "cannot be read: " + with_host_path(report.status().to_string(), opened_, index_));
    return false;
  }
  const db::NtxHeader& h = report->header;
  counter_ = h.counter;
  if (!header_ || h.expression != header_->expression || h.key_size != header_->key_size ||
      h.decimals != header_->decimals || h.unique != header_->unique) {
    changed_ = true;
    return false;
  }
  // The key as prepare found it (visit may be running on it meanwhile).
  if (!problem_.empty()) {
    add(findings, problem_);
    return false;
  }
  return true;
}

void IndexCheck::visit(TablePart& part, const char* record, uint32_t recno) const {
  if (!expression_) return;
  if (span_ >= 0) {
    part.sum += entry_hash(key_hash(std::string_view(record + span_, static_cast<size_t>(key_size_))), recno);
    return;
  }
  const db::RecordView view(std::string_view(record, table_.shape.header.record_length),
                            table_.shape.header.fields, recno);
  expression_->key_into(view, key_size_, decimals_, part.key);
  part.key.resize(static_cast<size_t>(key_size_), ' ');
  part.sum += entry_hash(key_hash(part.key), recno);
}

void IndexCheck::finish(Findings& findings) {
  if (!expression_) return;
  const uint32_t records = table_.readable_records();
  if (!detailed_) {
    if (entries_ == records && beyond_ == 0 && index_sum_ == table_sum_) {  // sound
      matches_ = true;
      return;
    }
    // Something is wrong: the index walked again with a bit per record,
    // to name what.
    Result<db::NtxReport> again = walk_entries(true);
    if (!again) {
      add(findings, "damaged: " + with_host_path(again.status().message(), opened_, index_));
      return;
    }
  }
  if (beyond_ > 0) {
    add(findings, std::to_string(beyond_) + (beyond_ == 1 ? " entry names" : " entries name") +
                      " no record of the table (the first: record " + std::to_string(first_beyond_) +
                      " of " + std::to_string(records) + ")");
  }
  if (twice_ > 0) {
    add(findings, std::to_string(twice_) + (twice_ == 1 ? " record has" : " records have") +
                      " more than one entry (the first: record " + std::to_string(first_twice_) + ")");
  }
  // A unique index keeps only the first record of each key: completeness
  // and the keys cannot be told from the sums.
  if (unique_) return;
  if (distinct_ < records) {
    uint32_t first = 1;
    while (first <= records && seen_[first]) ++first;
    add(findings, std::to_string(records - distinct_) +
                      (records - distinct_ == 1 ? " record has" : " records have") +
                      " no entry (the first: record " + std::to_string(first) + ")");
  } else if (beyond_ == 0 && twice_ == 0 && index_sum_ != table_sum_) {
    add(findings, "the keys of some entries differ from their records' keys");
  }
}

}  // namespace varn::check
