# Writes OUTPUT, a C++ file holding every SOURCE_DIR/NNNN_name.sql in order. The numbers must
# run 0001, 0002, … without gaps, so a file's number is the schema version it brings.
file(GLOB files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.sql")
list(SORT files)
set(entries "")
set(expected 1)
foreach(name IN LISTS files)
  if(NOT name MATCHES "^([0-9][0-9][0-9][0-9])_[a-z0-9_]+\\.sql$")
    message(FATAL_ERROR "migration file name not of the form 0001_what.sql: ${name}")
  endif()
  math(EXPR number "${CMAKE_MATCH_1}")
  if(NOT number EQUAL expected)
    message(FATAL_ERROR "migration ${name}: expected number ${expected}")
  endif()
  math(EXPR expected "${expected} + 1")
  file(READ "${SOURCE_DIR}/${name}" sql)
  string(FIND "${sql}" ")tarvel_sql\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "migration ${name} contains the embedding delimiter")
  endif()
  string(APPEND entries "    {\"${name}\", R\"tarvel_sql(${sql})tarvel_sql\"},\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated from src/migrations/*.sql; edit those files instead.
#include \"migrations.hpp\"

namespace tarvel::ls {

namespace {
constexpr Migration kMigrations[] = {
${entries}};
}  // namespace

std::span<const Migration> migrations() { return kMigrations; }

}  // namespace tarvel::ls
")
# Only a changed file triggers a rebuild of what includes it.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
