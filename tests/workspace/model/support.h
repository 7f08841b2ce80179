#pragma once

#include "support/record_reads.h"
#include "workspace/model/writing.h"

namespace quorex::workspace::testing {

using quorex::testing::tree_result;
using quorex::testing::text_result;
using quorex::testing::ReadCase;
using quorex::testing::expect_reads;
using quorex::testing::expect_written_back;
using quorex::testing::read_tree;

}  // namespace quorex::workspace::testing
