# QUINAR_SANITIZE=ON builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer: the program, its web module and the build's own
# tools. The test suite builds such a tree of its own and runs end-to-end
# scenarios with it (tests/sanitized/).
option(QUINAR_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(QUINAR_SANITIZE)
  # -O1 keeps the reports' stacks readable and the program fast enough for
  # the end-to-end waits.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -O1 -g)
  add_link_options(-fsanitize=address,undefined)
endif()
