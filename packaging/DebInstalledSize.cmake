# Run by cpack once it has made the .deb (CPACK_POST_BUILD_SCRIPTS), before
# DebMemberModes.cmake. CPack sums the sizes stat() gives for everything it
# packs, folders included, and a folder's size is the file system's: 4096 on
# ext4, a few dozen bytes on a tmpfs, other sizes elsewhere. The same sources
# then made a different Installed-Size, and so a different .deb, on another
# file system. Here the field is worked out again from the data archive
# itself: each file's size, and 4096 bytes for each folder (what CPack counts
# on ext4, where Debian builds), rounded up to KiB as CPack rounds. The
# control archive is then made again with that one line changed: its members
# in CPack's order, root's, mode 0644 (0755 for the maintainer scripts, which
# CPack made executable), with the package's time stamp
# (SOURCE_DATE_EPOCH), compressed with gzip -9n, so that the same control
# file makes the same bytes.
set(quinar_folder_bytes 4096)

find_program(QUINAR_TAR tar REQUIRED)
find_program(QUINAR_GZIP gzip REQUIRED)
if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  message(FATAL_ERROR "DebInstalledSize.cmake: no SOURCE_DATE_EPOCH for the control archive")
endif()

# Bytes [from, from + count) of file into out; count empty means to the end.
function(quinar_cut file from count out)
  set(args "if=${file}" "of=${out}" bs=65536 "skip=${from}" iflag=skip_bytes status=none)
  if(NOT count STREQUAL "")
    list(APPEND args "count=${count}" iflag=count_bytes)
  endif()
  execute_process(COMMAND dd ${args} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot copy bytes ${from}+${count} of ${file}")
  endif()
endfunction()

function(quinar_run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}): ${out}${err}")
  endif()
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(READ "${package}" magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${package} is no ar archive")
  endif()
  get_filename_component(dir "${package}" DIRECTORY)
  set(work "${dir}/installed-size")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}/control")

  # The members: name 16 bytes, time 12, owner 6, group 6, mode 8, size 10,
  # "`\n", then the data, padded to an even length.
  file(SIZE "${package}" size)
  set(offset 8)
  set(control_at "")
  set(data_at "")
  while(offset LESS size)
    file(READ "${package}" header OFFSET ${offset} LIMIT 60)
    string(SUBSTRING "${header}" 0 16 name)
    string(STRIP "${name}" name)
    string(SUBSTRING "${header}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    if(NOT member_size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${package}: no ar member header at byte ${offset}: '${header}'")
    endif()
    math(EXPR body_at "${offset} + 60")
    if(name MATCHES "^control\\.tar\\.gz/?$")
      set(control_at ${offset})
      set(control_header "${header}")
      set(control_size ${member_size})
    elseif(name MATCHES "^data\\.tar\\.")
      set(data_at ${offset})
      set(data_body_at ${body_at})
      set(data_size ${member_size})
      string(REGEX REPLACE "/$" "" data_name "${name}")
    endif()
    math(EXPR offset "${body_at} + ${member_size} + ${member_size} % 2")
  endwhile()
  if(control_at STREQUAL "" OR data_at STREQUAL "" OR NOT data_at GREATER control_at)
    message(FATAL_ERROR "${package}: no control.tar.gz before a data archive")
  endif()

  # What the package installs, as the data archive lists it.
  quinar_cut("${package}" ${data_body_at} ${data_size} "${work}/${data_name}")
  execute_process(COMMAND "${QUINAR_TAR}" -tvf "${work}/${data_name}" --numeric-owner --quoting-style=escape
                  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${package}: cannot list ${data_name}")
  endif()
  string(REGEX REPLACE "\n$" "" listing "${listing}")
  string(REPLACE "\n" ";" listing "${listing}")
  set(bytes 0)
  foreach(entry IN LISTS listing)
    if(NOT entry MATCHES "^(.)[^ ]* +[^ ]+ +([0-9]+) ")
      message(FATAL_ERROR "${package}: unexpected line in the data archive's list: '${entry}'")
    endif()
    if(CMAKE_MATCH_1 STREQUAL "d")
      math(EXPR bytes "${bytes} + ${quinar_folder_bytes}")
    else()
      math(EXPR bytes "${bytes} + ${CMAKE_MATCH_2}")
    endif()
  endforeach()
  math(EXPR kib "(${bytes} + 1023) / 1024")

  # The control file with that Installed-Size, in a control archive made again.
  math(EXPR control_body_at "${control_at} + 60")
  quinar_cut("${package}" ${control_body_at} ${control_size} "${work}/control.tar.gz")
  quinar_run("unpacking the control archive" "${QUINAR_TAR}" -xzf "${work}/control.tar.gz" -C "${work}/control")
  execute_process(COMMAND "${QUINAR_TAR}" -tzf "${work}/control.tar.gz" OUTPUT_VARIABLE members
                  RESULT_VARIABLE status)
  string(REGEX REPLACE "\n$" "" members "${members}")
  string(REPLACE "\n" ";" members "${members}")
  if(NOT status EQUAL 0 OR NOT "./control" IN_LIST members)
    message(FATAL_ERROR "${package}: the control archive holds no ./control (${members})")
  endif()
  file(READ "${work}/control/control" control)
  string(REGEX REPLACE "(^|\n)Installed-Size: [0-9]+\n" "\\1Installed-Size: ${kib}\n" fixed "${control}")
  if(NOT fixed MATCHES "(^|\n)Installed-Size: ${kib}\n")
    message(FATAL_ERROR "${package}: the control file has no Installed-Size field")
  endif()
  file(WRITE "${work}/control/control" "${fixed}")
  file(REMOVE "${work}/control.tar.gz")
  quinar_run("making the control archive" "${QUINAR_TAR}" -cf "${work}/control.tar" -C "${work}/control" --format=gnu
             --owner=root:0 --group=root:0 --mode=u=rwX,go=rX --mtime=@$ENV{SOURCE_DATE_EPOCH} --no-recursion ${members})
  quinar_run("compressing the control archive" "${QUINAR_GZIP}" -9nf "${work}/control.tar")
  file(SIZE "${work}/control.tar.gz" new_size)

  # The package again: what comes before the control member, its header with
  # the new size, the new member, then the data member as it was.
  string(SUBSTRING "${control_header}" 0 48 before_size)
  string(LENGTH "${new_size}" digits)
  math(EXPR spaces "10 - ${digits}")
  string(REPEAT " " ${spaces} padding)
  file(WRITE "${work}/header" "${before_size}${new_size}${padding}`\n")
  math(EXPR odd "${new_size} % 2")
  if(odd)
    file(WRITE "${work}/pad" "\n")
  else()
    file(WRITE "${work}/pad" "")
  endif()
  quinar_cut("${package}" 0 ${control_at} "${work}/start")
  quinar_cut("${package}" ${data_at} "" "${work}/end")
  execute_process(COMMAND cat "${work}/start" "${work}/header" "${work}/control.tar.gz" "${work}/pad" "${work}/end"
                  OUTPUT_FILE "${work}/package.deb" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${package}: cannot write it again")
  endif()
  file(RENAME "${work}/package.deb" "${package}")
  file(REMOVE_RECURSE "${work}")
endforeach()
