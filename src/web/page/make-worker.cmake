# Writes the service worker into the installed page's folder: the list of its files and a
# digest of them all, so that each build's worker differs from the last one's exactly when
# a file did. Run at install, after the files are in place.
# `cmake --install --prefix` leaves a relative prefix as it was given: from where it runs.
get_filename_component(site "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
file(GLOB names RELATIVE "${site}" "${site}/*")
list(SORT names)
set(digests "")
set(files "'./'")
foreach(name ${names})
  if(name STREQUAL "tarven-worker.js" OR IS_DIRECTORY "${site}/${name}")
    continue()
  endif()
  file(SHA256 "${site}/${name}" digest)
  string(APPEND digests "${name} ${digest}\n")
  string(APPEND files ", '${name}'")
endforeach()
string(SHA256 build "${digests}")
string(SUBSTRING "${build}" 0 16 TARVEN_BUILD)
set(TARVEN_FILES "${files}")
configure_file("${TARVEN_WORKER_TEMPLATE}" "${site}/tarven-worker.js" @ONLY)
message(STATUS "The service worker of build ${TARVEN_BUILD}: ${site}/tarven-worker.js")
