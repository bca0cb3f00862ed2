// The program's commands: serving (the default) and the operator's one-time sign-in tokens.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "config.hpp"

namespace tarvel::ls {

class Service;

// args: the command line without the program name. waitForStop blocks while the service serves.
// Returns the process exit status.
int runCommand(const std::vector<std::string>& args, const EnvLookup& env, std::ostream& out,
               std::ostream& err, const std::function<void(Service&)>& waitForStop);

}  // namespace tarvel::ls
