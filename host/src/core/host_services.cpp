/*
 * Registers the bridge commands for outside requests, self-update, stored secrets and sounds.
 * Handlers refuse what they can at once, then hand the slow part to a detached worker thread,
 * whose answer comes back through Platform::dispatch. The updater commands share offer_, staged_
 * and updating_; only handlers and dispatched callbacks touch these, so there is no lock, and
 * workers get copies or shared pointers instead. The page has to call check before download and
 * download before install, or check before download_and_install. Credential commands start two
 * threads of their own, because a time limit must be able to answer before the store does.
 */
#include "core/host_services.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tarvel::host {

bool valid_secret_name(const std::string& name) {
  if (name.empty() || name.size() > 128) return false;
  // The loop reads unsigned char because isalnum is undefined for negative values, which bytes
  // above 127 would be as plain char.
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '.' && c != '_' && c != '-' && c != ':') return false;
  return true;
}

HostServices::HostServices(Platform& platform, ServiceOptions options)
    : platform_(platform), options_(std::move(options)) {}

// Runs work on a worker thread, then passes its result to done inside a dispatched call. Work must
// not touch the members kept for the UI thread; done may. The detached thread still uses this to
// dispatch, so the object has to outlive running work.
template <class Work, class Done>
void HostServices::in_background(Work work, Done done) {
  std::thread([this, work = std::move(work), done = std::move(done)]() mutable {
    // Behind a shared_ptr the result is not copied when the closure is. It is moved out in the
    // call, so done can run just once.
    auto result = std::make_shared<decltype(work())>(work());
    platform_.dispatch([done = std::move(done), result]() mutable { done(std::move(*result)); });
  }).detach();
}

namespace {

// Whole seconds read as seconds: 5000 gives "5 s", while 1500 gives "1500 ms".
std::string duration_text(long ms) {
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

}  // namespace

void HostServices::register_commands(Bridge& b) {
  register_updater(b);
  register_credentials(b);
  register_sounds(b);
  b.add("outside_fetch",
        {{"url", ArgType::string}, {"method", ArgType::string, false}, {"headers", ArgType::object, false},
         {"body", ArgType::string, false}},
        [this](const json& args, Reply reply) {
          auto req = outside_request(args, options_.outside);
          if (auto* why = std::get_if<std::string>(&req)) return reply.fail(*why);
          auto& request = std::get<HttpRequest>(req);
          // A refused address is answered here, before a thread is started. The worker gets its
          // own copy of the policy.
          if (auto why = outside_refusal(request.url, options_.outside)) return reply.fail(*why);
          in_background([request, policy = options_.outside] { return outside_fetch(request, policy); },
                        [reply](std::variant<json, std::string> r) {
                          if (auto* e = std::get_if<std::string>(&r)) return reply.fail(*e);
                          reply.ok(std::get<json>(std::move(r)));
                        });
        });
}

void HostServices::register_updater(Bridge& b) {
  b.add("plugin:updater|check", {{"headers", ArgType::any, false}, {"timeout", ArgType::any, false}},
        [this](const json&, Reply reply) {
          in_background([s = options_.updater] { return check_for_update(s); },
                        [this, reply](std::variant<UpdateOffer, NoUpdate, std::string> r) {
                          if (auto* e = std::get_if<std::string>(&r)) return reply.fail(*e);
                          if (std::holds_alternative<NoUpdate>(r)) {
                            offer_.reset();
                            return reply.ok(nullptr);
                          }
                          offer_ = std::get<UpdateOffer>(std::move(r));
                          // An installer staged for an earlier offer must not be installed in
                          // place of this one.
                          staged_.reset();
                          reply.ok(offer_to_json(*offer_));
                        });
        });

  // download: fetch and verify, keep the verified installer here; install: put it in place.
  auto download = [this](Reply reply, bool then_install) {
    // Both guards run before the worker starts. The worker takes a copy of the offer, so a check
    // that replaces offer_ meanwhile does not change what is being fetched.
    if (!offer_) return reply.fail("no update was offered; call plugin:updater|check first");
    if (updating_) return reply.fail("an update is already being downloaded or installed");
    updating_ = true;
    in_background(
        [s = options_.updater, offer = *offer_, then_install]() -> std::variant<std::shared_ptr<VerifiedInstaller>, std::string> {
          auto got = download_update(s, offer);
          if (auto* e = std::get_if<std::string>(&got)) return *e;
          auto installer = std::make_shared<VerifiedInstaller>(std::get<VerifiedInstaller>(std::move(got)));
          if (then_install)
            if (auto error = install_update(s, *installer)) return *error;
          return installer;
        },
        [this, reply, then_install](std::variant<std::shared_ptr<VerifiedInstaller>, std::string> r) {
          // Cleared before the result is looked at, so a failure also frees the updater. offer_
          // survives a failure, and the page can try again without a new check.
          updating_ = false;
          if (auto* e = std::get_if<std::string>(&r)) return reply.fail(*e);
          staged_ = then_install ? nullptr : std::get<std::shared_ptr<VerifiedInstaller>>(r);
          if (then_install) offer_.reset();
          reply.ok(nullptr);
        });
  };
  b.add("plugin:updater|download", {{"onEvent", ArgType::any, false}},
        [download](const json&, Reply reply) { download(std::move(reply), false); });
  b.add("plugin:updater|download_and_install", {{"onEvent", ArgType::any, false}},
        [download](const json&, Reply reply) { download(std::move(reply), true); });
  b.add("plugin:updater|install", {}, [this](const json&, Reply reply) {
    if (!staged_) return reply.fail("no verified update is waiting; call plugin:updater|download first");
    if (updating_) return reply.fail("an update is already being downloaded or installed");
    updating_ = true;
    // The worker holds its own reference to the installer, so a check that resets staged_ during
    // the install does not destroy it.
    in_background([s = options_.updater, installer = staged_] { return install_update(s, *installer); },
                  [this, reply](std::optional<std::string> error) {
                    updating_ = false;
                    // After a failure staged_ and offer_ stay, so install can be called again
                    // without another download.
                    if (error) return reply.fail(*error);
                    staged_.reset();
                    offer_.reset();
                    reply.ok(nullptr);
                  });
  });
}

void HostServices::register_credentials(Bridge& b) {
  using T = ArgType;
  // Each command checks the name, then asks the store off the UI thread.
  auto run = [this](const json& args, Reply reply, auto op) {
    auto name = args["name"].get<std::string>();
    if (!valid_secret_name(name)) return reply.fail("invalid secret name \"" + name + "\"");
    CredentialStore* store = options_.credentials;
    if (!store) return reply.fail("no credential store is available on this system");
    // Whichever comes first answers: the store, or the time limit. A late answer is dropped.
    struct Race {
      std::mutex m;
      std::condition_variable cv;
      bool settled = false;
    };
    // Shared ownership, because both threads use it after this function has returned and either
    // may finish last.
    auto race = std::make_shared<Race>();
    // True for the first caller only: exchange hands back the old value, so the second caller
    // finds true and must stay silent. This keeps it to one reply per command.
    auto settle = [race] {
      std::lock_guard lock(race->m);
      return !std::exchange(race->settled, true);
    };
    Platform& platform = platform_;
    std::thread([&platform, store, name, args, op, reply, race, settle] {
      // The time limit ends the wait for an answer, not this call. A slow set or remove runs on
      // and may still take effect after the page was told of the timeout.
      SecretResult r = op(*store, name, args);
      if (!settle()) return;
      // Wakes the timer thread, which would otherwise sleep out the whole limit.
      race->cv.notify_all();
      platform.dispatch([reply, r] {
        if (r.error) return reply.fail(*r.error);
        r.value ? reply.ok(*r.value) : reply.ok(nullptr);
      });
    }).detach();
    std::thread([&platform, reply, race, settle, limit = options_.credential_timeout_ms] {
      {
        // The inner block releases the lock before settle takes the same mutex; holding on to it
        // would deadlock.
        std::unique_lock lock(race->m);
        // The predicate is checked before waiting, so a store that settled earlier is noticed
        // although its notification is long gone.
        if (race->cv.wait_for(lock, std::chrono::milliseconds(limit), [&] { return race->settled; })) return;
      }
      // The store may settle between the end of the wait and this point, so the race is decided
      // here, not by the timeout.
      if (!settle()) return;
      platform.dispatch([reply, limit] {
        reply.fail("the system credential store did not answer: no answer within " + duration_text(limit) +
                   " (is it locked?)");
      });
    }).detach();
  };
  b.add("get_secret", {{"name", T::string}}, [run](const json& args, Reply reply) {
    run(args, std::move(reply), [](CredentialStore& s, const std::string& n, const json&) { return s.get(n); });
  });
  b.add("set_secret", {{"name", T::string}, {"value", T::string}}, [run](const json& args, Reply reply) {
    run(args, std::move(reply), [](CredentialStore& s, const std::string& n, const json& a) {
      auto r = s.set(n, a["value"].get<std::string>());
      // Without a value a successful set answers null, so nothing from the store is echoed to the
      // page.
      r.value.reset();
      return r;
    });
  });
  b.add("delete_secret", {{"name", T::string}}, [run](const json& args, Reply reply) {
    run(args, std::move(reply), [](CredentialStore& s, const std::string& n, const json&) {
      auto r = s.remove(n);
      r.value.reset();
      return r;
    });
  });
}

void HostServices::register_sounds(Bridge& b) {
  b.add("play_sound", {{"tones", ArgType::any}}, [this](const json& args, Reply reply) {
    auto tones = tones_from(args["tones"]);
    if (auto* why = std::get_if<std::string>(&tones)) return reply.fail(*why);
    SoundPlayer* player = options_.sounds;
    if (!player) return reply.fail("no sound could be played: this system has no sound output");
    in_background([player, tones = std::get<std::vector<Tone>>(std::move(tones))] { return player->play(render_wav(tones)); },
                  [reply](std::optional<std::string> error) { error ? reply.fail(*error) : reply.ok(nullptr); });
  });
}

}  // namespace tarvel::host
