# The product version lives in VERSION at the repository root; every part reads it from there.
# TARVEL_VERSION is the full text (a pre-release tag included), TARVEL_VERSION_CORE the numeric part
# that project(VERSION) accepts.
set(_tarvel_version_file "${CMAKE_CURRENT_LIST_DIR}/../VERSION")
file(STRINGS "${_tarvel_version_file}" TARVEL_VERSION LIMIT_COUNT 1)
string(STRIP "${TARVEL_VERSION}" TARVEL_VERSION)
if(NOT TARVEL_VERSION MATCHES "^([0-9]+\\.[0-9]+\\.[0-9]+)(-[0-9A-Za-z.-]+)?$")
  message(FATAL_ERROR "VERSION holds \"${TARVEL_VERSION}\"; expected a version such as 1.2.3 or 1.2.3-beta.1")
endif()
set(TARVEL_VERSION_CORE "${CMAKE_MATCH_1}")
# A new version number reconfigures the build.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_tarvel_version_file}")
