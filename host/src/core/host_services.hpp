#pragma once
// Host commands that reach outside the window: self-update, the credential store and requests to
// outside services. The work runs on worker threads; answers go back on the UI thread.
#include <memory>
#include <optional>
#include <string>

#include "core/bridge.hpp"
#include "core/credentials.hpp"
#include "core/outside_fetch.hpp"
#include "core/platform.hpp"
#include "core/sound.hpp"
#include "core/updater.hpp"

namespace tarvel::host {

struct ServiceOptions {
  UpdaterSettings updater;
  OutsidePolicy outside;
  CredentialStore* credentials = nullptr;  // nullptr: no store answers on this system
  // A locked or hung credential store must not keep the interface waiting.
  long credential_timeout_ms = 5000;
  SoundPlayer* sounds = nullptr;  // nullptr: no sound output
};

class HostServices {
 public:
  HostServices(Platform& platform, ServiceOptions options);
  void register_commands(Bridge& bridge);

 private:
  template <class Work, class Done>
  void in_background(Work work, Done done);
  void register_updater(Bridge& bridge);
  void register_credentials(Bridge& bridge);
  void register_sounds(Bridge& bridge);

  Platform& platform_;
  ServiceOptions options_;
  // UI thread only.
  std::optional<UpdateOffer> offer_;
  std::shared_ptr<VerifiedInstaller> staged_;
  bool updating_ = false;
};

}  // namespace tarvel::host
