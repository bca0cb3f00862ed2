/*
 * Answers a health check that needs no session, returning ok and the build's version.
 */
#include "routes.hpp"

namespace tarvel::ls {

void addCoreRoutes(Router& router, AppContext&) {
  router.add({"GET", "/health", false, [](const ApiRequest&) {
                return ApiResponse{200, {{"ok", true}, {"version", TARVEL_VERSION}}, {}};
              }});
}

}  // namespace tarvel::ls
