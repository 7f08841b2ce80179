/*
 * Checks how request envelopes and payloads are read from JSON and how replies are written back.
 * An envelope is read directly from text, so its errors carry a line and column. A payload is
 * first parsed into a JSON value and turned into its record later, once the operation is known, so
 * its errors have no position. The reply tests cover the other direction, where the order of keys
 * is part of the expected text.
 */
#include "capture_host/capture_records.h"

#include <gtest/gtest.h>

#include "capture_host/capture_request.h"
#include "capture_host/open_payload.h"

namespace quorex::capture_host {
namespace {

struct Case {
  std::string text;
  std::string result;  // "ok" or the message
};

TEST(CaptureRequestRecord, EnvelopesReadOrFailWithTheReadersMessage) {
  const std::string ops = "expected one of `ping`, `listDestinations`, `getDestination`, `write`, `open`";
  // Columns point at the last character read: a missing field is reported at the closing brace, a
  // duplicate at the end of the second key. An envelope may also be an array in the order v, id,
  // op, payload, where the payload can be left off. Unknown fields such as trace are ignored.
  const std::vector<Case> cases = {
      {R"({"v":1,"id":"a","op":"ping"})", "ok"},
      {R"({"v":1,"id":"a","op":{"open":null},"trace":[1]})", "ok"},
      {R"([1,"d","ping"])", "ok"},
      {R"({"v":2,"id":"b","op":"ping"})", "ok"},
      {R"({"v":1,"id":"a","op":"Ping"})", "unknown variant `Ping`, " + ops + " at line 1 column 27"},
      {R"({"id":"a","op":"ping"})", "missing field `v` at line 1 column 22"},
      {R"({"v":1,"op":"ping"})", "missing field `id` at line 1 column 19"},
      {R"({"v":1,"id":7,"op":"ping"})", "invalid type: integer `7`, expected a string at line 1 column 13"},
      {R"({"v":"1","id":"a","op":"ping"})", "invalid type: string \"1\", expected u32 at line 1 column 8"},
      {R"({"v":1.5,"id":"a","op":"ping"})", "invalid type: floating point `1.5`, expected u32 at line 1 column 8"},
      {R"({"v":-1,"id":"a","op":"ping"})", "invalid value: integer `-1`, expected u32 at line 1 column 7"},
      {R"({"v":1,"id":"a","id":"b","op":"ping"})", "duplicate field `id` at line 1 column 20"},
      {R"({"v":1,"id":"a","op":7})", "expected value at line 1 column 22"},
      {R"([1,"d"])", "invalid length 2, expected struct CaptureRequest with 4 elements at line 1 column 7"},
      {R"([1,"d","ping",null,5])", "trailing characters at line 1 column 20"},
      {R"("ping")", "invalid type: string \"ping\", expected struct CaptureRequest at line 1 column 6"},
      {"{\"v\":1,\"id\":\"\xff\",\"op\":\"ping\"}", "invalid unicode code point at line 1 column 15"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& c : cases) {
    auto request = parse_capture_request(c.text);
    EXPECT_EQ(request ? "ok" : request.error(), c.result) << c.text;
  }
  // A payload that is absent reads as null, so operations without one need no special case.
  auto absent = parse_capture_request(R"({"v":1,"id":"a","op":"ping"})");
  EXPECT_TRUE(absent->payload.is_null());
  // A repeated key inside the payload is allowed and the last value wins, whereas a repeated field
  // of the envelope is an error.
  auto open = parse_capture_request(R"({"v":1,"id":"a","op":{"open":null},"payload":{"k":1,"k":2}})");
  EXPECT_EQ(open->op, CaptureOp::Open);
  EXPECT_EQ(open->payload, (json::Value{{"k", 2}}));
}

TEST(CaptureRequestRecord, NestingStopsAt127Levels) {
  // nested(127) holds 126 arrays inside the envelope and is the deepest text that parses; one more
  // level fails. The limit keeps hostile or broken input from driving the recursive reader ever
  // deeper.
  auto nested = [](int levels) {
    // The envelope is level 1; the payload adds the rest.
    return R"({"v":1,"id":"a","op":"ping","payload":)" + std::string(levels - 1, '[') + std::string(levels - 1, ']') +
           "}";
  };
  EXPECT_TRUE(parse_capture_request(nested(127)));
  auto deep = parse_capture_request(nested(128));
  ASSERT_FALSE(deep);
  // Only the start of the message is compared, as the position follows it.
  EXPECT_EQ(deep.error().rfind("recursion limit exceeded", 0), 0u) << deep.error();
}

// Runs the two stages one after the other. A text that is not JSON gets the prefix "unparsed: ",
// so a mistake in a case cannot pass for a payload error.
template <class T>
std::string read_text(const std::string& text) {
  auto value = json::parse(text);
  if (!value) return "unparsed: " + value.error().display();
  auto read = read_payload<T>(*value);
  return read ? "ok" : read.error();
}

TEST(CapturePayloadRecords, PayloadsReadOrFailWithoutAPosition) {
  const std::vector<std::pair<std::string, std::string>> destination = {
      {R"({"folderId":"f-1","memberId":"m-1","path":"x"})", "ok"},
      {R"(["f-1"])", "ok"},
      {"{}", "missing field `folderId`"},
      {R"({"folderId":7})", "invalid type: integer `7`, expected a string"},
      {"null", "invalid type: null, expected struct GetDestinationPayload"},
      {"[]", "invalid length 0, expected struct GetDestinationPayload with 1 element"},
      {R"(["f-1","x"])", "invalid length 2, expected fewer elements in array"},
  };
  for (const auto& [text, result] : destination) EXPECT_EQ(read_text<GetDestinationPayload>(text), result) << text;

  const std::string kinds = "expected one of `text`, `number`, `boolean`, `date`, `options`";
  // Markdown and properties may be left out, but a null is not the same as leaving out and is
  // refused. In array form the missing title of ["f"] is reported as length 1, the index where it
  // was expected.
  const std::vector<std::pair<std::string, std::string>> write = {
      {R"({"folderId":"f","title":"T"})", "ok"},
      {R"(["f","T"])", "ok"},
      {R"({"folderId":"f","title":"T","markdown":null})", "invalid type: null, expected a string"},
      {R"({"folderId":"f"})", "missing field `title`"},
      {R"(["f"])", "invalid length 1, expected struct WritePayload with 4 elements"},
      {R"(["f","T","",[],1])", "invalid length 5, expected fewer elements in array"},
      {R"({"folderId":"f","title":"T","properties":{}})", "invalid type: map, expected a sequence"},
      {R"({"folderId":"f","title":"T","properties":[{"id":"p"}]})", "missing field `value`"},
      {R"({"folderId":"f","title":"T","properties":[{"id":"p","value":null}]})",
       "invalid type: null, expected internally tagged enum WriteValue"},
      {R"({"folderId":"f","title":"T","properties":[["p",{"type":"text","text":"x","extra":1}]]})", "ok"},
      {R"({"folderId":"f","title":"T","properties":[{"id":"p","value":{"type":"Text","text":"x"}}]})",
       "unknown variant `Text`, " + kinds},
      {R"({"folderId":"f","title":"T","properties":[{"id":"p","value":{"text":"x"}}]})", "missing field `type`"},
      {R"({"folderId":"f","title":"T","properties":[{"id":"p","value":{"type":1}}]})",
       "invalid type: integer `1`, expected variant identifier"},
      {R"({"folderId":"f","title":"T","properties":[{"id":"p","value":{"type":"date","start":0.5}}]})",
       "invalid type: floating point `0.5`, expected i64"},
      {R"({"folderId":"f","title":"T","properties":[{"id":"p","value":{"type":"date","start":"0"}}]})",
       "invalid type: string \"0\", expected i64"},
      {R"({"folderId":"f","title":"T","properties":[{"id":"p","value":["date",1]}]})", "ok"},
      {R"({"folderId":"f","title":"T","properties":[{"id":"p","value":["text"]}]})",
       "invalid length 0, expected struct variant WriteValue::Text with 1 element"},
  };
  for (const auto& [text, result] : write) EXPECT_EQ(read_text<WritePayload>(text), result) << text;

  // The one-element array is reported as length 2: memberId at index 1 falls back to its default,
  // and path at index 2 is the first element that is required and absent.
  const std::vector<std::pair<std::string, std::string>> open = {
      {R"({"folderId":"f","path":"/p"})", "ok"},
      {R"({"folderId":"f","memberId":"m"})", "missing field `path`"},
      {R"(["f"])", "invalid length 2, expected struct OpenPayload with 3 elements"},
  };
  for (const auto& [text, result] : open) EXPECT_EQ(read_text<OpenPayload>(text), result) << text;
}

TEST(CapturePayloadRecords, WriteValuesTakeTheirDefaults) {
  auto value = json::parse(R"({"folderId":"f","title":"T","properties":[
      {"id":"a","value":{"type":"date","start":0}},
      {"id":"b","value":{"type":"date","start":1,"end":null,"include_time":true}},
      {"id":"c","value":{"type":"number","number":3}},
      {"id":"d","value":{"type":"options","ids":[]}}]})");
  ASSERT_TRUE(value);
  auto payload = read_payload<WritePayload>(*value);
  ASSERT_TRUE(payload) << payload.error();
  EXPECT_EQ(payload->markdown, "");
  ASSERT_EQ(payload->properties.size(), 4u);
  // Here end is absent and in the next entry it is null; both give no end date. The start value 0
  // is an ordinary date and does not mean unset.
  EXPECT_EQ(std::get<write_value::Date>(payload->properties[0].value), (write_value::Date{0, std::nullopt, false}));
  EXPECT_EQ(std::get<write_value::Date>(payload->properties[1].value), (write_value::Date{1, std::nullopt, true}));
  // The integer 3 in the text is accepted for a number and held as floating point.
  EXPECT_EQ(std::get<write_value::Number>(payload->properties[2].value).number, 3.0);
  EXPECT_TRUE(std::get<write_value::Options>(payload->properties[3].value).ids.empty());
}

TEST(CaptureReplies, KeysComeInTheirOrderAndDataObjectsSorted) {
  // The envelope keys keep the fixed order v, id, ok, then data or error, while objects inside
  // data are sorted by key.
  auto ok = encode_capture_response(capture_success("a", ping_data_value()));
  EXPECT_EQ(*ok, R"({"v":1,"id":"a","ok":true,"data":{"app":"quorex","protocol":1}})");
  auto failed = encode_capture_response(
      capture_failure("b", "protocol", "Capture protocol mismatch: host speaks 1, client sent 2"));
  EXPECT_EQ(*failed,
            R"({"v":1,"id":"b","ok":false,"error":{"code":"protocol","message":"Capture protocol mismatch: host speaks 1, client sent 2"}})");
  // The destination has no icon and its first property has no options, and neither key appears in
  // the output. In the second property, options sorts between name and type.
  DestinationWire destination{"id", "Name", "/p", std::nullopt,
                              {{"p1", "Kind", "select", true, {}}, {"p2", "Tags", "multiSelect", true, {{"o", "One"}}}}};
  EXPECT_EQ(destination_value(destination).dump(),
            R"({"folderId":"id","name":"Name","path":"/p","properties":[{"id":"p1","name":"Kind","type":"select","writable":true},{"id":"p2","name":"Tags","options":[{"id":"o","name":"One"}],"type":"multiSelect","writable":true}]})");
  EXPECT_EQ(write_result_value({"f", "m", "n.md", "/p/n.md"}).dump(),
            R"({"filename":"n.md","folderId":"f","memberId":"m","path":"/p/n.md"})");
  auto control = encode_capture_response(capture_success("c", json::Value("\x01/\"")));
  EXPECT_EQ(*control, R"({"v":1,"id":"c","ok":true,"data":"\u0001/\""})");
}

}  // namespace
}  // namespace quorex::capture_host
