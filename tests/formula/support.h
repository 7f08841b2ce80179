#pragma once

#include "support/record_reads.h"

namespace quorex::formula::testing {

using quorex::testing::tree_result;
using quorex::testing::text_result;
using quorex::testing::ReadCase;
using quorex::testing::expect_reads;
using quorex::testing::expect_written_back;

}  // namespace quorex::formula::testing
