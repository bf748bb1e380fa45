// The passwords the settings give a new password table (the initial master
// password and the two sample passwords) checked as the record form checks a
// typed one: a password that, once stored, could never be matched at the
// password prompt stops the start.
#pragma once

#include "platform/errors/status.h"
#include "platform/settings/settings.h"

namespace varn {

// An invalid Status naming the first such setting (never the password).
Status check_setting_passwords(const Settings& settings);

}  // namespace varn
