#include "check/index_check.h"

#include <fcntl.h>
#include <unistd.h>

#include "check/fast_hash.h"
#include "platform/db/ntx_verifier.h"
#include "platform/values/ascii_text.h"

namespace varn::check {

namespace {

uint64_t entry_hash(std::string_view key, uint32_t recno) {
  return bytes_hash(key.data(), key.size(), recno * 0x9E3779B97F4A7C15ull);
}

// The stored expression as its builder meant it: without the progress
// bar's suffix that an interrupted build may have left.
std::string meant_expression(std::string_view stored) {
  std::string e = ascii_upper(stored);
  for (const char* suffix : {"+FCINDEX()", "+FNINDEX()"}) {
    const std::string s = suffix;
    if (e.size() > s.size() && e.compare(e.size() - s.size(), s.size(), s) == 0) e.resize(e.size() - s.size());
  }
  return e;
}

}  // namespace

IndexCheck::IndexCheck(CheckedFile index, const CheckedTable& table, std::string expected_key)
    : index_(std::move(index)), table_(table), expected_key_(std::move(expected_key)) {
  // The progress bar's functions, which an index whose suffix was not
  // patched away still names; they add nothing to a key.
  functions_["FCINDEX"] = [] { return Value(std::string()); };
  functions_["FNINDEX"] = [] { return Value(0.0); };
}

void IndexCheck::add(Findings& findings, std::string message) {
  Finding f{index_, "index", Severity::error, std::move(message)};
  f.action = RepairAction::rebuild_index;
  f.repair = "build the index again from the table";
  f.table = table_.file.host;
  findings.add(std::move(f));
}

bool IndexCheck::prepare() {
  std::error_code ec;
  // No index yet: the help builds it when it is first needed.
  if (!std::filesystem::exists(index_.host, ec)) return false;
  std::vector<uint8_t> page(db::kNtxPageSize);
  const int fd = ::open(index_.host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return true;  // the walk says why
  const ssize_t got = ::pread(fd, page.data(), page.size(), 0);
  ::close(fd);
  if (got < 0) return true;
  page.resize(static_cast<size_t>(got));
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
  if (meant_expression(h.expression) != ascii_upper(expected_key_))
    return "the index is on \"" + h.expression + "\", not on " + expected_key_;
  auto parsed = db::KeyExpression::parse(h.expression, table_.shape.header.fields, functions_);
  if (!parsed)
    return "the key expression \"" + h.expression + "\" does not fit the table: " + parsed.status().message();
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
  db::NtxVerifyOptions options;
  options.visit = [&](std::string_view key, uint32_t recno) {
    index_sum_ += entry_hash(key, recno);
    ++entries_;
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
  return db::verify_ntx(index_.host, options);
}

bool IndexCheck::walk(Findings& findings) {
  // The sums tell a sound index without a bit per record; a unique index
  // has no sums to lean on.
  Result<db::NtxReport> report = walk_entries(header_ && header_->unique);
  if (!report) {
    add(findings, report.status().is_corruption() ? "damaged: " + report.status().message()
                                                  : "cannot be read: " + report.status().to_string());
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

void IndexCheck::visit(const char* record, uint32_t recno) {
  if (!expression_) return;
  if (span_ >= 0) {
    table_sum_ += entry_hash(std::string_view(record + span_, static_cast<size_t>(key_size_)), recno);
    return;
  }
  const db::RecordView view(std::string_view(record, table_.shape.header.record_length),
                            table_.shape.header.fields, recno);
  expression_->key_into(view, key_size_, decimals_, key_);
  key_.resize(static_cast<size_t>(key_size_), ' ');
  table_sum_ += entry_hash(key_, recno);
}

void IndexCheck::finish(Findings& findings) {
  if (!expression_) return;
  const uint32_t records = table_.readable_records();
  if (!detailed_) {
    if (entries_ == records && beyond_ == 0 && index_sum_ == table_sum_) return;  // sound
    // Something is wrong: the index walked again with a bit per record,
    // to name what.
    Result<db::NtxReport> again = walk_entries(true);
    if (!again) {
      add(findings, "damaged: " + again.status().message());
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
