// The schema as ordered steps, one file each in src/migrations/ ("0003_what_it_adds.sql"),
// embedded at build time. A released step is never edited: add a new file.
#pragma once

#include <span>

namespace tarvel::ls {

struct Migration {
  const char* name;  // the file name
  const char* sql;
};

// In file-name order; applying the first N gives schema version N.
std::span<const Migration> migrations();

}  // namespace tarvel::ls
