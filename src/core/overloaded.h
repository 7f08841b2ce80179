#pragma once

namespace quorex {

// Visits a variant with one lambda per alternative: std::visit(Overloaded{[](A&) {…}, [](B&) {…}}, v).
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace quorex
