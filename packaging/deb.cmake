# The Debian package, written by `cpack -G DEB` (or `cpack`) in a Release
# build folder: tracestat, tracestat-check, tracestat-summary, tracestat-plot
# and tracestat-gen with their man pages under /usr, with the copyright file
# and the changelog Debian tools look for.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "statistics report from a queueing-simulation event trace")
set(CPACK_PACKAGE_DESCRIPTION
    "tracestat reads the event trace of a queueing-simulation run (two service
points, each with a waiting queue in front of it) from standard input and
writes a fixed-layout statistics report, in Serbian, to standard output:
entries, contents, waiting and service times, mean queue lengths and the
utilisation of each service point. It streams traces of any size in
constant memory. tracestat-check reads a trace exactly as tracestat does and
says, line by line, where it will not mean what it seems to.
tracestat-summary reads many runs, from their traces or their reports, and
gives each figure's mean and confidence interval, or the difference of two
designs, as a table, csv or json. tracestat-plot draws the run as one SVG
picture: the queues and busy channels over time and histograms of the
waiting and service times. tracestat-gen simulates runs of the system and
writes their traces, for designs given by their mean interarrival and
service times, the share of each service point and the queue limit.")
# The licence: MIT (Expat), as in LICENSE and the copyright file.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "Seed 926e8960 maintainers <maintainers@users.noreply.c-seed-926e8960.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)

# A package whose changelog names another version misleads whoever reads it,
# so a version bump without a changelog entry stops the configuration.
set(package_version ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog.Debian latest_entry LIMIT_COUNT 1)
string(FIND "${latest_entry}" "${PROJECT_NAME} (${package_version}) " entry_position)
if(NOT entry_position EQUAL 0)
  message(FATAL_ERROR "packaging/changelog.Debian must start with an entry for ${package_version}")
endif()

install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install_gzipped(${CMAKE_CURRENT_LIST_DIR}/changelog.Debian ${CMAKE_INSTALL_DOCDIR})

include(CPack)
