// Index services of the work areas: INDEX ON, SET INDEX, SEEK, TYPE().
#include "platform/db/work_area.h"
#include "platform/db/work_areas.h"

namespace varn::db {

namespace {
void unavailable(ErrorDispatch& errors, Where where) {
  RuntimeError e;
  e.kind = ErrorKind::misc;
  e.description = "index services not built yet";
  errors.raise(std::move(e), where);
}
}  // namespace

void WorkAreas::index_on(std::string_view, std::string_view, const std::function<void()>&,
                         Where where) {
  unavailable(errors_, where);
}
void WorkAreas::set_index(std::string_view, Where where) { unavailable(errors_, where); }
void WorkAreas::close_indexes() {}
bool WorkAreas::seek(std::string_view, bool, Where where) {
  unavailable(errors_, where);
  return false;
}
char WorkAreas::expression_type(std::string_view) const { return 'U'; }

}  // namespace varn::db
