// "/mail/events": the change stream. Each open window holds one; the mail routes publish to it
// through the event hub.
#include "routes.hpp"

namespace tarvel::ls {

void addEventRoutes(Router& router, AppContext&) {
  router.add({"GET", "/mail/events", true,
              [](const ApiRequest& req) {
                ApiResponse out;
                out.eventStreamFor = req.session->userId;
                out.eventStreamSession = req.session->tokenHash;
                return out;
              },
              true});
}

}  // namespace tarvel::ls
