#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "json/json.h"
#include "json/record_writing.h"

namespace quorex::testing {

// The read result as text: "ok" or the displayed error, read from the parsed tree (no
// position) and straight from the text (with one).
template <class T>
std::string tree_result(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return "unparsable: " + value.error().display();
  auto r = json::from_value<T>(*value);
  return r ? "ok" : r.error().display();
}

template <class T>
std::string text_result(std::string_view text) {
  auto r = json::from_text<T>(text);
  return r ? "ok" : r.error().display();
}

struct ReadCase {
  ReadCase(std::string text, std::string tree, std::string from_text = {})
      : text(std::move(text)), tree(std::move(tree)), from_text(std::move(from_text)) {}
  std::string text;
  std::string tree;
  std::string from_text;  // empty: the same as `tree`
};

template <class T>
void expect_reads(std::initializer_list<ReadCase> cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(tree_result<T>(c.text), c.tree) << "tree: " << c.text;
    EXPECT_EQ(text_result<T>(c.text), c.from_text.empty() ? c.tree : c.from_text) << "text: " << c.text;
  }
}

// Reads `text` both ways and writes each result back as compact text.
template <class T>
void expect_written_back(std::string_view text, std::string_view written) {
  auto from_text = json::from_text<T>(text);
  ASSERT_TRUE(from_text) << from_text.error().display() << " reading " << text;
  EXPECT_EQ(json::to_json_text(*from_text), written) << text;
  auto tree = json::parse(text);
  ASSERT_TRUE(tree);
  auto from_tree = json::from_value<T>(*tree);
  ASSERT_TRUE(from_tree) << from_tree.error().display() << " reading " << text;
  EXPECT_EQ(json::to_json_text(*from_tree), written) << text;
}

template <class T>
T read_tree(std::string_view text) {
  auto tree = json::parse(text);
  EXPECT_TRUE(tree) << text;
  auto r = json::from_value<T>(*tree);
  EXPECT_TRUE(r) << (r ? "" : r.error().display()) << " reading " << text;
  return r ? std::move(*r) : T{};
}

}  // namespace quorex::testing
