// Index services of the work areas: INDEX ON, SET INDEX, SEEK, TYPE().
#include <algorithm>
#include <cerrno>

#include "platform/db/index_set.h"
#include "platform/db/work_area.h"
#include "platform/db/work_areas.h"

namespace varn::db {

namespace {

// Records read per call while an index is built: about 256 KiB.
constexpr size_t kBuildBytes = 256 * 1024;

// Trims blanks around the name and adds ".NTX" only when the part after the last separator has no
// dot, so a dot in a directory name does not count: "C:\DATA.V1\CUST" becomes
// "C:\DATA.V1\CUST.NTX", while "CUST.IDX" stays as it is.
std::string index_name(std::string_view dos_name) {
  std::string name(dos_name);
  while (!name.empty() && name.front() == ' ') name.erase(0, 1);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  const size_t sep = name.find_last_of("\\:/");
  if (name.find('.', sep == std::string::npos ? 0 : sep + 1) == std::string::npos) name += ".NTX";
  return name;
}

const std::vector<FieldLayout>& no_fields() {
  static const std::vector<FieldLayout> none;
  return none;
}

// The key's size (and decimals) as an index is built with it: from the
// key's value for the first record (or the blank end record of an empty
// table); a numeric key takes the width of the first numeric field it uses.
// Moves the record pointer. invalid for a key of a type no index holds.
Status sample_key_size(WorkArea& a, const KeyExpression& key, NtxIndex::Layout& layout) {
  // An empty table has reccount() 0, so the pointer goes to record 1, one past the end, whose
  // blank fields still give the key its width.
  Status s = a.go_to(a.reccount() > 0 ? 1 : a.reccount() + 1);
  if (!s) return s;
  const Value sample = key.evaluate(a.view());
  switch (type_letter(sample)) {
    case 'C': layout.key_size = static_cast<int>(std::get<std::string>(sample).size()); break;
    case 'D': layout.key_size = 8; break;
    case 'L': layout.key_size = 1; break;
    case 'N': {
      // Ten digits stand when the key uses no numeric field. Otherwise the first match in table
      // order decides, not the order in the expression: with A (N6) before B (N8), a key of B + A
      // gets size 6.
      layout.key_size = 10;
      for (int i = 0; i < static_cast<int>(a.fields().size()); ++i) {
        const FieldSpec& f = a.fields()[i].spec;
        if (f.type == FieldType::numeric && key.uses_field(i)) {
          layout.key_size = f.length;
          layout.decimals = f.decimals;
          break;
        }
      }
      break;
    }
    default: return Status::invalid("index key of no indexable type");
  }
  return Status::ok();
}

}  // namespace

void WorkAreas::index_on(std::string_view key_expression, std::string_view ntx_name,
                         const std::function<void()>& per_key, Where where) {
  // The answer can be dropped, since false arises only with only_if_missing.
  build_index(key_expression, index_name(ntx_name), per_key, NtxIndex::Placement::replace, where);
}

void WorkAreas::index_on_missing(std::string_view key_expression, std::string_view ntx_name,
                                 const std::function<void()>& per_key, Where where) {
  WorkArea* a = need_table(where);
  if (a == nullptr) return;
  const std::string name = index_name(ntx_name);
  // Taken before the file is looked for, so that an index finished by another station before the
  // lock was granted is seen by the exists() test below.
  Status s = a->table().lock_index_build(clock_);
  if (!s) {
    fail(s, where);
    return;
  }
  // Released with the area's table should an error procedure close it.
  const int number = selected_;
  struct Release {
    WorkAreas& areas;
    int number;
    WorkArea* held;
    ~Release() {
      // The area is looked up again and compared with held, because a closed area would leave held
      // dangling. The number was noted beforehand, as selected_ may have changed by now.
      if (areas.area(number) == held) held->table().unlock_index_build();
    }
  } release{*this, number, a};
  // A false answer from the build covers an index that appeared after the exists() test; either
  // way the standing file is opened, still under the build lock.
  if (paths_.exists(name) ||
      !build_index(key_expression, name, per_key, NtxIndex::Placement::only_if_missing, where)) {
    set_index(name, where);
  }
}

// Answers true after a reported error too: true means that nothing is left for the caller to do,
// not that an index was made.
bool WorkAreas::build_index(std::string_view key_expression, const std::string& name,
                            const std::function<void()>& per_key, NtxIndex::Placement placement,
                            Where where) {
  WorkArea* a = need_table(where);
  if (a == nullptr) return true;
  auto parsed = KeyExpression::parse(key_expression, a->fields(), functions_);
  if (!parsed) {
    undefined_identifier(parsed.status().message(), where);
    return true;
  }
  // The old indexes go only once the expression has parsed, so a bad expression leaves them open;
  // a failure from here on leaves the area without an index.
  a->set_indexes(nullptr);
  Status s = a->table().refresh_count();
  if (!s) {
    fail(s, where);
    return true;
  }

  NtxIndex::Layout layout;
  layout.expression = std::string(key_expression);
  s = sample_key_size(*a, *parsed, layout);
  if (!s) {
    if (s.code() == Status::Code::invalid) type_mismatch("INDEX", where);
    else fail(s, where);
    return true;
  }
  // A character key whose sample value is the empty string ends here.
  if (layout.key_size == 0) {
    database_error("zero length index key", where);
    return true;
  }

  // Keys in record order, read in large blocks, the pointer on each record
  // while its key is made (key functions and per_key look at it).
  const uint32_t count = a->reccount();
  // With records of 100 bytes this is 262144 / 100 = 2621 per read; a record longer than the block
  // size still gets one per read.
  const uint32_t per_read =
      static_cast<uint32_t>(std::max<size_t>(1, kBuildBytes / a->table().record_length()));
  std::string block;
  uint32_t block_first = 1, next = 1;
  Status read_failure;
  const KeyExpression& key = *parsed;
  // Hands the builder one key per call and answers false when there are no more. It reads again
  // when next passes the records actually held: after a first read of 2621 records, at record
  // 2622. A short read is therefore continued where it stopped, and only an empty one counts as
  // missing records.
  auto source = [&](std::string& out, uint32_t& recno) -> bool {
    if (next > count) return false;
    if (next >= block_first + block.size() / a->table().record_length()) {
      block_first = next;
      read_failure = a->table().read_records(next, std::min(per_read, count - next + 1), block);
      if (!read_failure || block.empty()) {
        if (read_failure) read_failure = Status::corruption("records missing", a->table().file().string());
        return false;
      }
    }
    const size_t length = a->table().record_length();
    // Points the area at the record's bytes inside block without another read; record 2624 in a
    // block starting at 2622 lies at offset 2 * length. The next read replaces those bytes.
    a->position_at(next, std::string_view(block).substr((next - block_first) * length, length));
    key.key_into(a->view(), layout.key_size, layout.decimals, out);
    recno = next++;
    if (per_key) per_key();
    return true;
  };
  // Each retry starts again from record 1, as the failed attempt may have used up keys; per_key is
  // then called again for those records.
  for (;;) {
    next = 1;
    block.clear();
    block_first = 1;
    auto built = NtxIndex::build(paths_.host(name), layout, source, placement);
    // Tested before the build's own result, because the builder sees a failed read only as the end
    // of the keys.
    if (!read_failure) {
      fail(read_failure, where);
      return true;
    }
    if (!built) {
      if (built.status().code() == Status::Code::io_error) {
        if (placement == NtxIndex::Placement::only_if_missing && built.status().os_error() == EEXIST)
          return false;
        if (open_error("INDEX", name, built.status().os_error(), false, where)) continue;
        return true;
      }
      fail(built.status(), where);
      return true;
    }
    auto set = std::make_unique<IndexSet>();
    // Moves the parsed expression out, which key refers to, so no further build attempt may follow
    // this point.
    set->indexes.push_back({std::move(built.value()), std::move(parsed.value())});
    a->set_indexes(std::move(set));
    fail(a->go_top(), where);
    return true;
  }
}

void WorkAreas::set_index(std::string_view ntx_name, Where where) {
  WorkArea* a = need_table(where);
  if (a == nullptr) return;
  // Closed before the new file is tried, so any failure below leaves the area in record order
  // without an index.
  a->set_indexes(nullptr);
  const std::string name = index_name(ntx_name);
  for (;;) {
    auto opened = NtxIndex::open(paths_.host(name));
    if (!opened) {
      const Status& s = opened.status();
      if (s.is_corruption() || s.code() == Status::Code::invalid) {
        database_error("index file corrupted", where);
        return;
      }
      // Only a failure to open is offered for another try; a damaged file was reported above and
      // ends the call.
      if (open_error("SET INDEX", name, s.os_error(), false, where)) continue;
      return;
    }
    auto parsed = KeyExpression::parse((*opened)->layout().expression, a->fields(), functions_);
    if (!parsed) {
      undefined_identifier(parsed.status().message(), where);
      return;
    }
    // An index whose keys are of another width than its expression gives
    // on this table would compare keys cut or padded: it is not used.
    NtxIndex::Layout expected;
    Status s = sample_key_size(*a, *parsed, expected);
    // An invalid status passes through here and is reported below as a corrupted index, since the
    // file's expression gives no indexable key on this table.
    if (!s && s.code() != Status::Code::invalid) {
      fail(s, where);
      return;
    }
    if (!s || expected.key_size != (*opened)->layout().key_size) {
      database_error("index file corrupted", where);
      return;
    }
    auto set = std::make_unique<IndexSet>();
    set->indexes.push_back({std::move(opened.value()), std::move(parsed.value())});
    a->set_indexes(std::move(set));
    // Sampling the key left the pointer on the first physical record; this moves it to the first
    // in index order.
    fail(a->go_top(), where);
    return;
  }
}

void WorkAreas::close_indexes() {
  // Without an open table this does nothing and raises no error, unlike the services that call
  // need_table.
  if (WorkArea* a = current()) a->set_indexes(nullptr);
}

bool WorkAreas::seek(std::string_view key, bool soft, Where where) {
  WorkArea* a = need_table(where);
  if (a == nullptr) return false;
  if (!a->has_index()) {
    database_error("index required", where);  // SEEK without an index
    return false;
  }
  Status s = a->seek(key, soft);
  fail(s, where);
  return s.is_ok() && a->found();
}

WorkAreas::KeyedAppend WorkAreas::seek_or_append(std::string_view key, const FieldValues& values,
                                                 Where where) {
  neterr_ = false;
  if (seek(key, false, where)) return KeyedAppend::found;
  WorkArea* a = current();
  if (a == nullptr || !a->has_index()) return KeyedAppend::refused;  // raised by seek
  DbfTable& table = a->table();
  Status s = table.lock_key_add(clock_);
  if (s.is_busy()) {
    neterr_ = true;
    return KeyedAppend::refused;
  }
  if (!s) {
    fail(s, where);
    return KeyedAppend::refused;
  }
  // Released however this ends (a run-time error may break off the add).
  struct Release {
    DbfTable& table;
    ~Release() { table.unlock_key_add(); }
  } release{table};
  // Another station may have added the key while this one waited.
  if (seek(key, false, where)) return KeyedAppend::found;
  return append_record(values, where) ? KeyedAppend::added : KeyedAppend::refused;
}

// Raises no error: an expression that does not parse is simply 'U'. With no table open it is
// parsed against an empty field list, so constants and registered functions can still be typed.
char WorkAreas::expression_type(std::string_view expression) const {
  auto it = areas_.find(selected_);
  const WorkArea* a = it == areas_.end() ? nullptr : it->second.get();
  auto parsed = KeyExpression::parse(expression, a ? a->fields() : no_fields(), functions_);
  if (!parsed) return 'U';
  if (a) return parsed->type(a->view());
  std::string none;
  return parsed->type(RecordView(none, no_fields(), 0));
}

}  // namespace varn::db
