// OnTempDrive<Stack>: a PlatformStack or a ProgramStack on a temporary
// directory of its own as the drive, for a test that is one station. The
// drive is a base ahead of the stack, so that it is made before the stack
// and removed after it.
//
//   class PasswordTest : public ::testing::Test, protected OnTempDrive<ProgramStack> {...};
#pragma once

#include <utility>

#include "support/platform_stack.h"
#include "support/temp_dir.h"

namespace varn::testing {

struct TempDrive {
  TempDir drive;
};

template <typename Stack>
class OnTempDrive : public TempDrive, public Stack {
 public:
  explicit OnTempDrive(StackOptions options = {}) : Stack(drive.path(), std::move(options)) {}
};

}  // namespace varn::testing
