/*
 * Parses each argument after the program's own path and zeroes the whole text when the scheme
 * matches.
 */
#include "core/arguments.hpp"

#include <cstring>

#include "core/app_info.hpp"
#include "core/url.hpp"

namespace tarvel::host {

void hide_deep_links(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] && parse_url(argv[i]).scheme == kUrlScheme) std::memset(argv[i], 0, std::strlen(argv[i]));
}

}  // namespace tarvel::host
