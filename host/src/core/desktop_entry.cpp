#include "core/desktop_entry.hpp"

#include "core/app_info.hpp"

namespace tarvel::host {

std::string desktop_exec_quote(std::string_view arg) {
  // Two layers: the Exec argument quoting (\" \` \$ \\ inside double quotes), then the
  // escaping of the key's string value, which doubles every backslash again.
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string out;
  for (char c : quoted) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '%': out += "%%"; break;  // field codes start with %
      default: out += c;
    }
  }
  return out;
}

std::string desktop_entry_text(std::string_view executable) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Tarvel\n"
         "Comment=Mail with an assistant\n"
         "Exec=" + desktop_exec_quote(executable) + " %u\n"
         "Icon=" + kIdentifier + "\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "StartupNotify=true\n"
         "MimeType=x-scheme-handler/tarvel;\n";
}

}  // namespace tarvel::host
