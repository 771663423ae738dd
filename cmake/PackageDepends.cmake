# Read by cpack before it makes the Debian package, once the programs are
# built: Depends from the libraries the two programs need, Recommends from
# those that only the recorder's module adds. dpkg-shlibdeps answers both,
# for this machine's architecture only: a cross-built package brings its
# fields with it.
if(NOT CPACK_GENERATOR STREQUAL "DEB" OR CPACK_QUORIN_CROSS)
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

# The package names in a dependency field.
function(quorin_names out field)
  string(REGEX REPLACE " \\([^)]*\\)" "" field "${field}")
  string(REPLACE ", " ";" field "${field}")
  set(${out} "${field}" PARENT_SCOPE)
endfunction()

quorin_shlibdeps(depends ${programs})
quorin_shlibdeps(module_depends ${module})
quorin_names(depended "${depends}")
set(recommends "")
string(REPLACE ", " ";" module_depends "${module_depends}")
foreach(dependency IN LISTS module_depends)
  string(REGEX MATCH "^[^ ]+" name "${dependency}")
  if(NOT name IN_LIST depended)
    list(APPEND recommends "${dependency}")
  endif()
endforeach()
list(APPEND recommends ${CPACK_QUORIN_RECOMMENDS})
list(JOIN recommends ", " recommends)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${recommends}")
