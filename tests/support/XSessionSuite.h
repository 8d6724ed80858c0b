// A test suite whose tests share one private desktop, started once for the suite; each test
// gets a desktop port of its own on it. A derived SetUp calls this one first:
//   void SetUp() override { ASSERT_NO_FATAL_FAILURE(XSessionSuite::SetUp()); ... }
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/x11/X11Desktop.h"
#include "tests/support/XSession.h"

namespace quillon::test {

class XSessionSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    session_ = std::make_unique<XSession>();
    sessionError_.clear();
    session_->Start(sessionError_);
  }
  static void TearDownTestSuite() { session_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(sessionError_.empty()) << sessionError_;
    std::string error;
    port_ = X11Desktop::Create(session_->display(), error);
    ASSERT_NE(port_, nullptr) << error;
  }

  std::unique_ptr<X11Desktop> port_;

 private:
  inline static std::unique_ptr<XSession> session_;
  inline static std::string sessionError_;
};

}  // namespace quillon::test
