// Every test program starts on the master's data with the stand-in's exec,
// as init would leave it: library code that calls through a function
// pointer asks exec whether the target is native.
#include <gtest/gtest.h>

#include "frame/globals.h"
#include "platform/standin.h"

namespace {

class ExecEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    *frame::IExec = standin_exec();
    *frame::SysBase = standin_exec()->Data.LibBase;
  }
};

[[maybe_unused]] ::testing::Environment* const exec_environment =
    ::testing::AddGlobalTestEnvironment(new ExecEnvironment);

}  // namespace
