#include <string>
#include <vector>

#include "lib/run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return quorex::lib::run(std::move(args));
}
