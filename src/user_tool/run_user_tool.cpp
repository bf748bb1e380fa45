/*
 * Carries out one varnpas-user command from argument list to exit status. Control runs through
 * parsing, locating the module, opening its table and then one function per kind of command, with
 * a Run carrying the options, streams, clock and deadline to them. Commands that change a user
 * first settle which record or values are meant, then read the password if one is needed, and last
 * hand the finished change to UserTable. Failures come back as a Status, which Run turns into a
 * message and an exit status; password buffers are cleared along the way.
 */
#include "user_tool/run_user_tool.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "build_info.h"
#include "platform/clock/system_clock.h"
#include "platform/command_line/command_options.h"
#include "suite/password_scrambling.h"
#include "suite/password_table.h"
#include "suite/shown_text.h"
#include "user_tool/module_location.h"
#include "user_tool/options.h"
#include "user_tool/password_input.h"
#include "user_tool/user_list.h"
#include "user_tool/user_table.h"
#include "user_tool/user_values.h"

namespace varn::user_tool {

namespace {

// One run: the options, where its messages go, and its clock.
struct Run {
  // Refers to the ParsedOptions held by run_user_tool, which outlives the Run.
  const Options& options;
  int input;
  FILE* out;
  FILE* err;
  SystemClock clock;
  // Empty until run_user_tool sets it, which must happen before the table is opened.
  Clock::TimePoint deadline;

  // Hands the status back so that a caller can print and return in one statement.
  int say(int status, const std::string& message) const {
    std::fprintf(err, "varnpas-user: %s\n", message.c_str());
    return status;
  }
  // A refusal (a rule, a hold) is 1; what kept the command from being
  // carried out at all (a failed read or write) is 2.
  int failed(const Status& s) const {
    // The figure shown is the limit from --wait, not a measured time: 2500 ms prints as "waited
    // 2.5 s".
    if (s.is_busy()) {
      const auto waited = std::chrono::duration<double>(options.wait).count();
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%g", waited);
      return say(kExitRefused, s.file() + ": " + s.message() + " (waited " + seconds + " s)");
    }
    // Here an invalid status counts as a refusal. Callers for which it means that the command
    // could not run call say with kExitCannotRun instead.
    if (s.code() == Status::Code::invalid) return say(kExitRefused, s.message());
    return say(
        kExitCannotRun,
        s.to_string() + (s.os_error() != 0 ? std::string(" ") + std::strerror(s.os_error()) : ""));
  }
};

// The name as the user typed it, for messages.
std::string shown(const std::string& cp437) { return "\"" + table_text(cp437) + "\""; }

// The record passwd, mark and unmark change: the one that holds the name, or
// the one --record names among those that hold it.
Result<uint32_t> target_record(const Run& run, const UserTable& table, const std::string& name) {
  // With no match the command is refused. A single match needs no --record, while several do, so a
  // change never falls on a record picked by chance.
  Result<std::vector<uint32_t>> found = table.records_named(name);
  if (!found) return found.status();
  const std::vector<uint32_t>& records = *found;
  const std::optional<uint32_t>& wanted = run.options.record;
  if (records.empty()) return Status::invalid("no user " + shown(name) + " in " + table.dos_name());
  // The number is accepted only from among the records that hold the name, so a mistyped --record
  // cannot reach another user's record, even when the name is stored just once.
  if (wanted) {
    for (uint32_t r : records)
      if (r == *wanted) return r;
    return Status::invalid("record " + std::to_string(*wanted) + " of " + table.dos_name() +
                           " does not hold " + shown(name));
  }
  if (records.size() > 1) {
    std::string list;
    // Records 3, 7 and 9 are listed as "3, 7 and 9": nothing before the first, " and " before the
    // last, a comma before those between.
    for (size_t i = 0; i < records.size(); ++i)
      list += (i == 0 ? "" : i + 1 == records.size() ? " and " : ", ") + std::to_string(records[i]);
    return Status::invalid(shown(name) + " is stored in records " + list + " of " +
                           table.dos_name() + ": say which with --record");
  }
  return records.front();
}

// The password from the input, as the form takes it.
Result<std::string> typed_password(const Run& run, const UserTable& table) {
  // Prompts go to the error stream, which keeps them out of the regular output.
  Result<std::string> line = read_password(run.input, run.err);
  if (!line) return line.status();
  Result<std::string> password = password_value(*line, table.width("PASSWORD", kPasswordWidth));
  // The typed line is cleared whether or not password_value accepted it.
  forget(*line);
  return password;
}

int list_users(const Run& run, const ModuleLocation& module, const UserTable& table) {
  Result<std::vector<UserRecord>> users = table.users();
  if (!users) return run.failed(users.status());
  if (run.options.json) print_users_json(module, *users, run.out);
  else print_users_text(*users, run.out);
  return kExitDone;
}

// Checks the optional values and looks up the name before asking for a password, so a refusal
// there comes without a prompt. A name already stored is no refusal: the record is appended and a
// note tells of the double.
int add_user(const Run& run, UserTable& table, const std::string& name) {
  struct Optional {
    const std::optional<std::string>& given;
    const char* field;
    const char* what;  // in a refusal
    int form_width;
  };
  const Optional optional[] = {{run.options.program, "PROGRAM", "the program", kProgramWidth},
                               {run.options.exclude, "EXCLUDE", "the exclude list", kExcludeWidth},
                               {run.options.comment, "COMMENT", "the comment", kCommentWidth}};
  std::vector<std::pair<const char*, std::string>> values;
  for (const Optional& o : optional) {
    if (!o.given) continue;
    const int width = table.width(o.field, o.form_width);
    // A width of 0 is taken to mean that the table lacks the field. A non-empty value is then
    // refused rather than dropped.
    if (width == 0 && !o.given->empty())
      return run.say(kExitRefused, table.dos_name() + " has no field " + o.field);
    Result<std::string> value = o.field == std::string_view("PROGRAM")
                                    ? program_value(*o.given, width)
                                    : free_text_value(o.what, *o.given, width);
    if (!value) return run.failed(value.status());
    // Values are gathered first and put into the record later, so a bad third option stops the
    // command before anything is built.
    values.emplace_back(o.field, std::move(*value));
  }
  Result<std::vector<uint32_t>> already = table.records_named(name);
  if (!already) return run.failed(already.status());
  Result<std::string> password = typed_password(run, table);
  if (!password) return run.failed(password.status());

  // The values the add form starts from: today twice, the time now.
  const LocalTime now = run.clock.local();
  // Fields not put below keep what blank_record gave them. The clock was read after the password
  // was typed, so the dates and time are those of the append, not of the command's start.
  std::string record = table.blank_record();
  table.put(record, "NAME", name);
  // The record receives the scrambled form; the plain password is cleared as soon as that form
  // exists.
  std::string scrambled = scramble_password(*password);
  forget(*password);
  table.put(record, "PASSWORD", scrambled);
  forget(scrambled);
  table.put(record, "DATE", now.date);
  table.put(record, "LASTDATE", now.date);
  table.put(record, "LASTTIME", now.text());
  for (const auto& [field, value] : values) table.put(record, field, value);
  Result<uint32_t> added = table.append(record, run.deadline);
  // The record still holds the scrambled password, so it is cleared before the result is looked
  // at, on failure as well.
  forget(record);
  if (!added) return run.failed(added.status());
  // The list was read before the append, so it holds just the older records. With 3 and 7 there
  // and 9 added, the note names 3 and 9. The status say returns is ignored, as the user was added.
  if (!already->empty()) {
    run.say(kExitDone, "note: " + shown(name) + " is stored more than once now (record " +
                           std::to_string(already->front()) + " and record " +
                           std::to_string(*added) + "): passwd, mark and unmark need --record");
  }
  return kExitDone;
}

// Finds the record and reads and scrambles the password before calling change, so that the update
// itself never waits for someone typing.
int change_password(const Run& run, UserTable& table, const std::string& name) {
  Result<uint32_t> recno = target_record(run, table, name);
  if (!recno) return run.failed(recno.status());
  Result<std::string> password = typed_password(run, table);
  if (!password) return run.failed(password.status());
  std::string stored = scramble_password(*password);
  forget(*password);
  const Status s = table.change(
      *recno, name,
      [&](std::string& record) {
        // Whoever holds a master record keeps it a master record, named MASTER.
        if (names_master(table.raw(record, "NAME")))
          table.put(record, "NAME", std::string(kMasterName));
        // The callback uses stored by reference, so stored may be cleared only after change has
        // returned.
        table.put(record, "PASSWORD", stored);
      },
      run.deadline);
  forget(stored);
  return s ? kExitDone : run.failed(s);
}

// The mark is the record's first byte, '*' when set and a blank when not; the other bytes stay as
// they are. Marking a marked record writes the same byte again and is no error.
int set_mark(const Run& run, UserTable& table, const std::string& name, bool marked) {
  Result<uint32_t> recno = target_record(run, table, name);
  if (!recno) return run.failed(recno.status());
  const Status s = table.change(
      *recno, name, [&](std::string& record) { record[0] = marked ? '*' : ' '; }, run.deadline);
  return s ? kExitDone : run.failed(s);
}

}  // namespace

int run_user_tool(int argc, char** argv, char** environment, int input, FILE* out, FILE* err) {
  const ParsedOptions parsed = parse_options(argc, argv);
  if (!parsed.error.empty()) {
    std::fputs(usage_error_text("varnpas-user", parsed.error).c_str(), err);
    return kExitCannotRun;
  }
  const Options& options = parsed.options;
  // Answered before the module is located, so help and version work where there is no suite.
  if (options.help) {
    std::fputs(usage_text().c_str(), out);
    return kExitDone;
  }
  if (options.version) {
    std::fprintf(out, "varnpas-user %s\n", build_info::kVersion);
    return kExitDone;
  }

  Run run{options, input, out, err, {}, {}};
  std::error_code ignored;
  Result<ModuleLocation> module = locate_module(
      options.drive, options.module, std::filesystem::current_path(ignored), environment);
  // locate_module reports its failures as invalid, which failed would turn into status 1; without
  // a table the command could not run, hence say with 2.
  if (!module) return run.say(kExitCannotRun, module.status().message());

  // One point in time serves both the opening and a later change, so they share a single --wait
  // instead of getting one each.
  run.deadline = run.clock.now() + options.wait;
  Result<std::unique_ptr<UserTable>> opened =
      UserTable::open(module->table, module->table_name, run.clock, run.deadline);
  if (!opened) {
    const Status& s = opened.status();
    // Another station's hold is a refusal with status 1; other failures to open give 2.
    if (s.is_busy()) return run.failed(s);
    return run.say(kExitCannotRun, s.code() == Status::Code::invalid ? s.message() : s.to_string());
  }
  UserTable& table = **opened;
  // list takes no USER, so it must leave before the name is checked.
  if (options.command == Command::list) return list_users(run, *module, table);

  // The name is checked against the width of this table's own NAME field, which is why the table
  // has to be open first.
  Result<std::string> name = user_name_value(options.user, table.width("NAME", kNameWidth));
  if (!name) return run.failed(name.status());
  switch (options.command) {
    case Command::add: return add_user(run, table, *name);
    case Command::passwd: return change_password(run, table, *name);
    case Command::mark: return set_mark(run, table, *name, true);
    case Command::unmark: return set_mark(run, table, *name, false);
    // Not reached, because list has returned above; it keeps the switch complete.
    case Command::list: break;
  }
  return kExitDone;
}

}  // namespace varn::user_tool
