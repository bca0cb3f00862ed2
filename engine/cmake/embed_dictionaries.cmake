# Writes OUT, a C++ source holding each dictionary of DIR as text (cmake -P).
set(body "")
foreach(language nl en)
  file(READ "${DIR}/${language}.json" text)
  string(FIND "${text}" ")tarvel\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${language}.json holds the raw-string delimiter )tarvel\"")
  endif()
  string(APPEND body "  if (language == \"${language}\") return R\"tarvel(${text})tarvel\";\n")
endforeach()
file(WRITE "${OUT}.tmp"
"// Generated from i18n/*.json by embed_dictionaries.cmake; do not edit.
#include \"i18n/dictionaries.hpp\"

namespace tarvel::i18n::detail {

std::string_view dictionaryText(std::string_view language) {
${body}  return {};
}

}  // namespace tarvel::i18n::detail
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
