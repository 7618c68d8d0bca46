#pragma once
// The printed name of a parameterised test's case: the `name` field of its
// table row (a C string or std::string).

#include <gtest/gtest.h>

#include <string>

namespace testkit {

struct SParamName {
  template <class T>
  std::string operator()(const testing::TestParamInfo<T>& info) const {
    return std::string(info.param.name);
  }
};

}  // namespace testkit
