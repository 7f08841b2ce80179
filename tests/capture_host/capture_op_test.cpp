/*
 * Reads operation names from JSON text, as a plain string or as an object with a null value, and
 * checks the errors for anything else.
 */
#include <gtest/gtest.h>

#include "capture_host/capture_op.h"
#include "json/json.h"

namespace quorex::capture_host {
namespace {

TEST(CaptureOpJson, NamesReadFromTextWithTheirPosition) {
  struct Case {
    std::string text;
    std::string result;
  };
  std::vector<Case> cases = {
      {R"("listDestinations")", "ok"},
      {R"( {"open": null} )", "ok"},
      {R"("list")",
       "unknown variant `list`, expected one of `ping`, `listDestinations`, `getDestination`, `write`, `open` at line "
       "1 column 6"},
      {"1", "expected value at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& c : cases) {
    auto op = json::from_text<CaptureOp>(c.text);
    EXPECT_EQ(op ? "ok" : op.error().display(), c.result) << c.text;
  }
  EXPECT_EQ(*json::from_text<CaptureOp>(R"("getDestination")"), CaptureOp::GetDestination);
}

}  // namespace
}  // namespace quorex::capture_host
