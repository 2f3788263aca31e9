// Names the cases of a parameterised test after their `name` field:
//
//   INSTANTIATE_TEST_SUITE_P(Modes, ClockMode, ::testing::ValuesIn(kModes), CaseName());
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace test_support {

struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& case_info) const {
        return case_info.param.name;
    }
};

}  // namespace test_support
