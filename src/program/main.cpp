#include <string>
#include <vector>

#include "fatal.h"
#include "program/driver_workaround.h"
#include "program/startup.h"

int main(int argc, char** argv) {
  // First, before any thread or toolkit exists to read the environment.
  if (auto failure = quinar::apply_driver_workaround()) quinar::fatal(*failure);
  return quinar::run_application(std::vector<std::string>(argv, argv + argc));
}
