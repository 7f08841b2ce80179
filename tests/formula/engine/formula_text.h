/*
 * Turns one formula string into a syntax tree by recursive descent. Each precedence level is a
 * method that calls the next tighter one, from conditional down to primary, and primary goes back
 * to conditional for parentheses, list items and call arguments. All of them share one cursor and
 * one id counter, so a parser object serves a single parse. A level notes its start before reading
 * and builds its node after the last operand, because the span ends wherever the cursor then
 * stands. Leftover text or a missing token throws, so a mistyped formula fails its test at once.
 */
#pragma once

// Builds syntax trees from a compact formula text, so the engine tests read as formulas:
//   literals 1, 2.5, "text", true, false, null; lists [a, b]; variables x; properties
//   prop("id"); calls f(a, b); unary - + not; binary ^ * / % + - = != < <= > >= and or;
//   conditionals c ? a : b. Spans are byte offsets of the text (ASCII in the tests).

#include <stdexcept>
#include <string>
#include <string_view>

#include "formula/syntax_tree.h"

namespace quorex::formula::testing {

class FormulaText {
 public:
  // Keeps a view and not a copy, so the text must outlive the parser.
  explicit FormulaText(std::string_view text) : text_(text) {}

  FormulaAstNode parse() {
    FormulaAstNode node = conditional();
    skip();
    // Without this check, input such as 1 2 would pass as the literal 1.
    if (pos_ != text_.size()) throw std::runtime_error("unparsed rest: " + std::string(text_.substr(pos_)));
    return node;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  int next_id_ = 0;

  // The first call returns formula.root and moves the counter to 1; later calls give n1, n2 and so
  // on.
  std::string id() { return next_id_ == 0 ? (++next_id_, "formula.root") : "n" + std::to_string(next_id_++); }
  FormulaSourceSpan span(std::size_t start) const { return {start, pos_}; }

  void skip() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  // Skips blanks and consumes the token if it comes next. On failure the token stays unread, so
  // callers can try one alternative after another.
  bool eat(std::string_view token) {
    skip();
    if (text_.substr(pos_).starts_with(token)) {
      // Word operators need a boundary.
      if (std::isalpha(static_cast<unsigned char>(token[0])) && pos_ + token.size() < text_.size() &&
          (std::isalnum(static_cast<unsigned char>(text_[pos_ + token.size()])) || text_[pos_ + token.size()] == '_')) {
        // A longer word that merely begins with the operator is left whole: notes is a variable,
        // not the operator not applied to es.
        return false;
      }
      pos_ += token.size();
      return true;
    }
    return false;
  }
  void expect(std::string_view token) {
    if (!eat(token)) throw std::runtime_error("expected " + std::string(token) + " at " + std::to_string(pos_));
  }

  // Arguments are evaluated before the body runs, so the right operand has already been read: its
  // ids are lower, and the cursor marks the end of the whole expression.
  FormulaAstNode binary(FormulaAstNode left, FormulaBinaryOperator op, FormulaAstNode right, std::size_t start) {
    return ast::Binary{id(), span(start), op, std::move(left), std::move(right)};
  }

  FormulaAstNode conditional() {
    skip();
    std::size_t start = pos_;
    // The id is reserved before any operand is read, so the outermost call gets formula.root. In 1
    // + 2 the operands become n1 and n2 and the sum n3, which rename then replaces with
    // formula.root.
    std::string node_id = id();
    FormulaAstNode condition = logic_or();
    if (!eat("?")) return rename(std::move(condition), node_id);
    FormulaAstNode a = conditional();
    expect(":");
    // Both branches read a full conditional, so a ? b : c ? d : e nests to the right.
    FormulaAstNode b = conditional();
    return ast::Conditional{node_id, span(start), std::move(a), std::move(b), std::move(condition)};
  }

  // Keeps ids unique when a reserved id went unused.
  FormulaAstNode rename(FormulaAstNode node, const std::string& reserved) {
    // Only the root id is handed on. Another reserved id that went unused just leaves a gap in the
    // numbering.
    if (reserved == "formula.root") std::visit([&](auto& n) { n.id = reserved; }, node);
    return node;
  }

  FormulaAstNode logic_or() {
    skip();
    std::size_t start = pos_;
    // The result so far becomes the left operand of the next round, so a or b or c groups from the
    // left, and each of its nodes starts at a.
    FormulaAstNode left = logic_and();
    while (eat("or")) left = binary(std::move(left), FormulaBinaryOperator::or_, logic_and(), start);
    return left;
  }
  FormulaAstNode logic_and() {
    skip();
    std::size_t start = pos_;
    FormulaAstNode left = comparison();
    while (eat("and")) left = binary(std::move(left), FormulaBinaryOperator::and_, comparison(), start);
    return left;
  }
  FormulaAstNode comparison() {
    skip();
    std::size_t start = pos_;
    FormulaAstNode left = additive();
    using O = FormulaBinaryOperator;
    while (true) {
      O op;
      // The two-character operators are tried before their one-character prefixes. If < came
      // first, it would match the start of <= and leave the = behind.
      if (eat("!=")) op = O::not_equal;
      else if (eat("<=")) op = O::less_than_or_equal;
      else if (eat(">=")) op = O::greater_than_or_equal;
      else if (eat("=")) op = O::equal;
      else if (eat("<")) op = O::less_than;
      else if (eat(">")) op = O::greater_than;
      else return left;
      left = binary(std::move(left), op, additive(), start);
    }
  }
  FormulaAstNode additive() {
    skip();
    std::size_t start = pos_;
    FormulaAstNode left = multiplicative();
    while (true) {
      if (eat("+")) left = binary(std::move(left), FormulaBinaryOperator::add, multiplicative(), start);
      else if (eat("-")) left = binary(std::move(left), FormulaBinaryOperator::subtract, multiplicative(), start);
      else return left;
    }
  }
  FormulaAstNode multiplicative() {
    skip();
    std::size_t start = pos_;
    FormulaAstNode left = unary();
    using O = FormulaBinaryOperator;
    while (true) {
      if (eat("*")) left = binary(std::move(left), O::multiply, unary(), start);
      else if (eat("/")) left = binary(std::move(left), O::divide, unary(), start);
      else if (eat("%")) left = binary(std::move(left), O::modulo, unary(), start);
      else return left;
    }
  }
  FormulaAstNode unary() {
    skip();
    std::size_t start = pos_;
    FormulaUnaryOperator op;
    // A sign binds looser than ^, so -2 ^ 2 is -(2 ^ 2), and tighter than comparisons, so not a =
    // b is (not a) = b. The operand is again a unary, which allows repeated signs.
    if (eat("-")) op = FormulaUnaryOperator::negative;
    else if (eat("+")) op = FormulaUnaryOperator::positive;
    else if (eat("not")) op = FormulaUnaryOperator::not_;
    else return power();
    std::string node_id = id();
    FormulaAstNode operand = unary();
    return ast::Unary{node_id, span(start), op, std::move(operand)};
  }
  FormulaAstNode power() {
    skip();
    std::size_t start = pos_;
    FormulaAstNode base = primary();
    // The exponent is read as a unary, which accepts 2 ^ -1 and makes 2 ^ 3 ^ 2 group as 2 ^ (3 ^
    // 2).
    if (eat("^")) return binary(std::move(base), FormulaBinaryOperator::power, unary(), start);
    return base;
  }

  // Expects the opening bracket to be consumed already and consumes the closing one itself. An
  // empty list is accepted, but a trailing comma throws because another item must follow it.
  std::vector<FormulaAstNode> items(char close) {
    std::vector<FormulaAstNode> out;
    skip();
    if (pos_ < text_.size() && text_[pos_] == close) {
      ++pos_;
      return out;
    }
    while (true) {
      out.push_back(conditional());
      if (eat(",")) continue;
      expect(std::string(1, close));
      return out;
    }
  }

  FormulaAstNode primary() {
    skip();
    std::size_t start = pos_;
    if (pos_ >= text_.size()) throw std::runtime_error("unexpected end");
    char c = text_[pos_];
    if (c == '(') {
      ++pos_;
      FormulaAstNode inner = conditional();
      expect(")");
      // Parentheses leave no node. In (1 + 2) * 3 the sum spans 1 to 6, while the product starts
      // at 0 and includes the bracket.
      return inner;
    }
    if (c == '[') {
      ++pos_;
      std::string node_id = id();
      auto list = items(']');
      return ast::List{node_id, span(start), std::move(list)};
    }
    if (c == '"') {
      std::string node_id = id();
      std::string literal = string_literal(start);
      return ast::Literal{node_id, span(start), std::move(literal)};
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
      std::size_t end = pos_;
      // A sign belongs to the number only right after an e: 1e-3 is one literal, while 2-1 stops
      // after the 2.
      while (end < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[end])) || text_[end] == '.' ||
                                    text_[end] == 'e' ||
                                    ((text_[end] == '-' || text_[end] == '+') && end > 0 && text_[end - 1] == 'e'))) {
        ++end;
      }
      double v = std::stod(std::string(text_.substr(pos_, end - pos_)));
      pos_ = end;
      return ast::Literal{id(), span(start), v};
    }
    std::size_t end = pos_;
    // Bytes from 0x80 up count as letters, so a UTF-8 name is read as one word.
    while (end < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[end])) || text_[end] == '_' ||
                                  static_cast<unsigned char>(text_[end]) >= 0x80)) {
      ++end;
    }
    if (end == pos_) throw std::runtime_error("unexpected " + std::string(1, c));
    std::string word(text_.substr(pos_, end - pos_));
    pos_ = end;
    if (word == "true" || word == "false") return ast::Literal{id(), span(start), word == "true"};
    if (word == "null") return ast::Literal{id(), span(start), std::monostate{}};
    skip();
    if (pos_ < text_.size() && text_[pos_] == '(') {
      ++pos_;
      std::string node_id = id();
      if (word == "prop") {
        skip();
        std::string property = string_literal(pos_);
        expect(")");
        // The quoted text fills both property fields.
        return ast::Property{node_id, span(start), property, property};
      }
      auto args = items(')');
      return ast::Call{node_id, span(start), word, std::move(args)};
    }
    return ast::Variable{id(), span(start), word};
  }

  std::string string_literal(std::size_t) {
    expect("\"");
    std::string out;
    while (pos_ < text_.size() && text_[pos_] != '"') {
      // A backslash makes the next character literal, whatever it is: an escaped quote does not
      // end the string, and a doubled backslash gives one.
      if (text_[pos_] == '\\' && pos_ + 1 < text_.size()) ++pos_;
      out += text_[pos_++];
    }
    expect("\"");
    return out;
  }
};

inline FormulaAstNode formula_tree(std::string_view text) { return FormulaText(text).parse(); }

}  // namespace quorex::formula::testing
