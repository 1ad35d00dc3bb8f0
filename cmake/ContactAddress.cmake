# The authors' e-mail address, as the Debian package's Maintainer field, its
# copyright file and changelog, and the manual page give it. Empty means the
# package's name at the site's host: quinar@quinar.tesbra.com for the
# default site.
# Also runs alone, printing the address it settles on:
#   cmake -DCORREO=... -DSITIO=... -P cmake/ContactAddress.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CheckSiteAddress.cmake)

# out: the address to use; value: CORREO as given; site: SITIO, already
# checked; local_part: the default's part before the @.
function(quinar_contact_address out value site local_part)
  if(value STREQUAL "")
    if(NOT site MATCHES "^https://([^/:]+|\\[[^]]+\\])(:[0-9]+)?/")
      message(FATAL_ERROR "SITIO has no host to make the default CORREO from: ${site}")
    endif()
    set(host "${CMAKE_MATCH_1}")
    # An IPv6 literal is written [IPv6:...] in an e-mail address (RFC 5321).
    string(REGEX REPLACE "^\\[(.*)\\]$" "[IPv6:\\1]" host "${host}")
    set(value "${local_part}@${host}")
  endif()
  # One plain address: it goes between <> after the authors' name, so no
  # display name, quote, bracket, comma, space or line break of its own.
  if(NOT value MATCHES "^[A-Za-z0-9!#$%&'*+/=?^_`{|}~.-]+@([A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*|\\[IPv6:[0-9A-Fa-f:.]+\\])$"
     OR value MATCHES "^\\.|\\.\\.|\\.@")
    message(FATAL_ERROR "CORREO must be one plain e-mail address, local-part@host: ${value}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  quinar_check_site_address("${SITIO}")
  quinar_contact_address(address "${CORREO}" "${SITIO}" quinar)
  message("CORREO: ${address}")
endif()
