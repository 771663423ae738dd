# Read by cpack before it makes the Debian package, once the programs are
# built. Depends: the libraries the two programs load, as dpkg-shlibdeps
# names them (a cross-built package brings its field with it, since
# dpkg-shlibdeps knows only this machine's libraries). Recommends: the
# libraries that only the recorder's module adds (FFmpeg's), named after
# their sonames as Debian names library packages, so that the field is the
# same for every architecture.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
cmake_policy(VERSION 3.25)
include(${CPACK_QUORIN_BINARIES})

function(quorin_shlibdeps out)
  set(scratch ${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps)
  file(MAKE_DIRECTORY ${scratch}/debian)
  file(TOUCH ${scratch}/debian/control)
  set(arguments "")
  foreach(binary IN LISTS ARGN)
    list(APPEND arguments -e${binary})
  endforeach()
  execute_process(COMMAND dpkg-shlibdeps -O ${arguments} WORKING_DIRECTORY ${scratch}
                  OUTPUT_VARIABLE said ERROR_VARIABLE warnings RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-shlibdeps failed: ${warnings}")
  endif()
  string(REGEX REPLACE "^.*shlibs:Depends=([^\n]*).*$" "\\1" said "${said}")
  set(${out} "${said}" PARENT_SCOPE)
endfunction()

# The sonames the binaries load.
function(quorin_needed out)
  set(needed "")
  foreach(binary IN LISTS ARGN)
    execute_process(COMMAND readelf -d ${binary} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "readelf cannot read ${binary}")
    endif()
    string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" entries "${dynamic}")
    foreach(entry IN LISTS entries)
      string(REGEX REPLACE "Shared library: \\[(.*)\\]" "\\1" soname "${entry}")
      list(APPEND needed ${soname})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES needed)
  set(${out} "${needed}" PARENT_SCOPE)
endfunction()

if(NOT CPACK_QUORIN_CROSS)
  quorin_shlibdeps(depends ${programs})
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
endif()

quorin_needed(programs_need ${programs})
quorin_needed(module_needs ${module})
set(recommends "")
foreach(soname IN LISTS module_needs)
  if(soname IN_LIST programs_need)
    continue()
  endif()
  # libavcodec.so.59 is in libavcodec59; a name ending in a digit gets a
  # hyphen before the number (libfoo2.so.1: libfoo2-1).
  string(REGEX REPLACE "^(.*)\\.so\\.([0-9]+).*$" "\\1;\\2" parts "${soname}")
  list(GET parts 0 name)
  list(GET parts 1 number)
  if(name MATCHES "[0-9]$")
    set(number "-${number}")
  endif()
  string(REPLACE "_" "-" name "${name}")
  list(APPEND recommends "${name}${number}")
endforeach()
list(APPEND recommends ${CPACK_QUORIN_RECOMMENDS})
list(JOIN recommends ", " recommends)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${recommends}")
