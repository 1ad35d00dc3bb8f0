# Run by cpack once it has made the .deb (CPACK_POST_BUILD_SCRIPTS), before
# it copies it out. A .deb is an ar archive of three members: debian-binary,
# control.tar.* and data.tar.*. CPack writes each member's header with the
# mode of the file it made the member from, so the builder's umask showed in
# the package (100644 under umask 022, 100664 under 002): the same sources
# made different bytes. dpkg reads no member's mode; here each one is set to
# 100644, as dpkg-deb writes it, so that the umask no longer shows.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(READ "${package}" magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${package} is no ar archive")
  endif()
  file(SIZE "${package}" size)
  get_filename_component(work "${package}" DIRECTORY)
  set(mode_file "${work}/ar-member-mode")
  file(WRITE "${mode_file}" "100644  ")
  set(offset 8)
  set(members 0)
  while(offset LESS size)
    # A member's header: name 16 bytes, time 12, owner 6, group 6, mode 8,
    # size 10, then "`\n"; its data follows, padded to an even length.
    file(READ "${package}" header OFFSET ${offset} LIMIT 60)
    string(SUBSTRING "${header}" 40 8 mode)
    string(SUBSTRING "${header}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    if(NOT mode MATCHES "^100[0-7][0-7][0-7] *$" OR NOT member_size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${package}: no ar member header at byte ${offset}: '${header}'")
    endif()
    math(EXPR mode_at "${offset} + 40")
    execute_process(COMMAND dd "of=${package}" bs=1 seek=${mode_at} conv=notrunc status=none
                    INPUT_FILE "${mode_file}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${package}: cannot write the mode of the ar member at byte ${offset}")
    endif()
    math(EXPR offset "${offset} + 60 + ${member_size} + ${member_size} % 2")
    math(EXPR members "${members} + 1")
  endwhile()
  file(REMOVE "${mode_file}")
  if(NOT members EQUAL 3)
    message(FATAL_ERROR "${package} holds ${members} ar members, not the 3 of a .deb")
  endif()
endforeach()
