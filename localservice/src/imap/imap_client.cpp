/*
 * Opens a logged-in IMAP connection through libetpan and turns its C result lists into plain
 * structs for folders, folder state and messages. Building a Session does the whole handshake in
 * order: refuse or connect, go over to TLS, verify the certificate, then log in, so the password
 * goes out last. Reading, flagging and moving messages by uid act on whichever folder select()
 * chose last, so select() has to come first. Library return codes mostly pass through check(),
 * which throws an ImapFailure carrying a failure kind and, where there is one, the server's own
 * text. The libetpan handle and the pin of a user-trusted certificate live in Impl, which logs out
 * and frees the handle when the Session goes.
 */
#include "imap/imap_client.hpp"

#include "tarvel/text/utf.hpp"

#include <arpa/inet.h>
#include <libetpan/libetpan.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace tarvel::ls::imap {

namespace {

// Set on the handle before connecting, so the connect itself is bounded by it too.
constexpr time_t kTimeoutSeconds = 20;

// The lambda takes unsigned char because tolower is undefined for negative values, which a plain
// char above 127 can be.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// High nibble first and in lower case, so 0xA7 becomes "a7". verifyCertificate compares against
// this form after lowering the stored fingerprint.
std::string hex(const unsigned char* data, size_t size) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out.push_back(digits[data[i] >> 4]);
    out.push_back(digits[data[i] & 15]);
  }
  return out;
}

// The one place that throws. Callers rely on it not returning, as verifyCertificate does by ending
// without a return value.
[[noreturn]] void fail(Failure failure, std::string detail,
                       std::optional<std::string> fingerprint = std::nullopt) {
  throw ImapFailure(ImapError{failure, std::move(detail), std::move(fingerprint)});
}

// The server's text of its last answer, where it gave one.
std::string serverText(mailimap* s) {
  if (s && s->imap_response) return s->imap_response;
  return {};
}

// Returns on the three success codes and throws otherwise. A lost stream becomes Unreachable; the
// rest becomes Server, with the server's text preferred over the generic "what failed". Since it
// throws, callers free what the call borrowed before they come here.
void check(mailimap* s, int rc, const char* what) {
  if (rc == MAILIMAP_NO_ERROR || rc == MAILIMAP_NO_ERROR_AUTHENTICATED ||
      rc == MAILIMAP_NO_ERROR_NON_AUTHENTICATED)
    return;
  if (rc == MAILIMAP_ERROR_STREAM || rc == MAILIMAP_ERROR_CONNECTION_REFUSED)
    fail(Failure::Unreachable, std::string(what) + ": connection lost");
  std::string text = serverText(s);
  fail(Failure::Server, text.empty() ? std::string(what) + " failed" : text);
}

// The chain as the server presented it, verified against the system's roots for the host.
// Returns the leaf's SHA-256; throws Certificate when it does not verify and is not trusted.
std::string keyPinOf(X509* cert) {
  // With a null pointer OpenSSL allocates the DER buffer itself, hence the OPENSSL_free below.
  // Hashing only the public key keeps the pin the same when a certificate is renewed with the same
  // key.
  unsigned char* der = nullptr;
  int size = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(cert), &der);
  if (size <= 0) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned digestSize = 0;
  EVP_Digest(der, static_cast<size_t>(size), digest, &digestSize, EVP_sha256(), nullptr);
  OPENSSL_free(der);
  // Base64 makes 4 characters from every 3 bytes, rounded up, and EVP_EncodeBlock adds a NUL. For
  // the 32 digest bytes that is 4 * 11 + 1 = 45, and the resize then drops the NUL to leave 44.
  std::string b64(4 * ((digestSize + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), digest, static_cast<int>(digestSize));
  b64.resize(static_cast<size_t>(n));
  return "sha256//" + b64;
}

// Returns the key pin when the certificate passed only because the user trusts it.
std::string verifyCertificate(mailstream* stream, const std::string& host,
                              const std::optional<std::string>& trusted) {
  // The chain comes as DER blobs with the server's own certificate first. It belongs to this
  // function and has to be freed on each way out, including before the throw just below.
  carray* chain = mailstream_get_certificate_chain(stream);
  if (!chain || carray_count(chain) == 0) {
    if (chain) mailstream_certificate_chain_free(chain);
    fail(Failure::Certificate, "no certificate");
  }
  auto der = [&](unsigned i) { return static_cast<MMAPString*>(carray_get(chain, i)); };
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned digestSize = 0;
  // The fingerprint covers the whole leaf certificate, unlike the pin, which covers only its key.
  // So the user's trust ends when the certificate is replaced, even if the key stays.
  EVP_Digest(der(0)->str, der(0)->len, digest, &digestSize, EVP_sha256(), nullptr);
  std::string fingerprint = hex(digest, digestSize);

  bool ok = false;
  std::string pin;
  // d2i_X509 moves the pointer it is given, so it gets a copy and the blob's own pointer stays
  // intact.
  const auto* p = reinterpret_cast<const unsigned char*>(der(0)->str);
  X509* leaf = d2i_X509(nullptr, &p, static_cast<long>(der(0)->len));
  STACK_OF(X509)* rest = sk_X509_new_null();
  for (unsigned i = 1; i < carray_count(chain); ++i) {
    const auto* q = reinterpret_cast<const unsigned char*>(der(i)->str);
    // The other certificates only help to build a path to a system root and are not trust anchors
    // themselves. One that does not parse is left out.
    if (X509* c = d2i_X509(nullptr, &q, static_cast<long>(der(i)->len))) sk_X509_push(rest, c);
  }
  // The X509 objects hold their own data by now, so the raw chain can go before verification.
  mailstream_certificate_chain_free(chain);
  if (leaf) {
    X509_STORE* store = X509_STORE_new();
    X509_STORE_set_default_paths(store);
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    X509_STORE_CTX_init(ctx, store, leaf, rest);
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx);
    // Scratch space for inet_pton, large enough for an IPv6 address; only the return value
    // matters. Addresses and names are matched against different fields of a certificate, so the
    // host must be set as the right kind.
    unsigned char ip[16];
    if (inet_pton(AF_INET, host.c_str(), ip) == 1 || inet_pton(AF_INET6, host.c_str(), ip) == 1)
      X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
    else
      X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
    ok = X509_verify_cert(ctx) == 1;
    pin = keyPinOf(leaf);
    X509_STORE_CTX_free(ctx);
    X509_STORE_free(store);
    X509_free(leaf);
  }
  sk_X509_pop_free(rest, X509_free);
  // An empty result means the system's roots vouch for the certificate. Only a leaf accepted
  // through the user's stored fingerprint yields a pin.
  if (ok) return {};
  if (trusted && lower(*trusted) == fingerprint) return pin;
  // The fingerprint travels with the error, so the caller learns which certificate was refused.
  fail(Failure::Certificate, "certificate does not verify", fingerprint);
}

// libetpan calls this while it sets up TLS; data is the address of Impl's host string. It sends
// the name along (SNI), which lets a server with several names choose the matching certificate.
void setServerName(mailstream_ssl_context* context, void* data) {
  mailstream_ssl_set_server_name(context, const_cast<char*>(static_cast<const std::string*>(data)->c_str()));
}

// Uses the list the session already holds and asks the server only when there is none. Names match
// without regard to case.
bool capabilityOf(mailimap* s, const char* name) {
  mailimap_capability_data* caps = nullptr;
  if (s->imap_connection_info && s->imap_connection_info->imap_capability) {
    caps = s->imap_connection_info->imap_capability;
  } else if (mailimap_capability(s, &caps) == MAILIMAP_NO_ERROR) {
    // The list from the call is gone after this free, so caps has to be pointed at the session's
    // own list, or at null.
    mailimap_capability_data_free(caps);
    caps = s->imap_connection_info ? s->imap_connection_info->imap_capability : nullptr;
  }
  if (!caps) return false;
  for (clistiter* it = clist_begin(caps->cap_list); it; it = clist_next(it)) {
    auto* cap = static_cast<struct mailimap_capability*>(clist_content(it));
    // The type is tested first because cap_data is a union and cap_name is valid only for plain
    // names.
    if (cap->cap_type == MAILIMAP_CAPABILITY_NAME && strcasecmp(cap->cap_data.cap_name, name) == 0)
      return true;
  }
  return false;
}

// The server's special-use flags win over the folder's name, and the first known flag decides. The
// name fallback compares whole names, so "Sent Items" is Sent but "Work/Sent" is Other.
Role roleOf(const mailimap_mailbox_list* mb, const std::string& name) {
  if (mb->mb_flag) {
    for (clistiter* it = clist_begin(mb->mb_flag->mbf_oflags); it; it = clist_next(it)) {
      auto* flag = static_cast<mailimap_mbx_list_oflag*>(clist_content(it));
      if (flag->of_type != MAILIMAP_MBX_LIST_OFLAG_FLAG_EXT || !flag->of_flag_ext) continue;
      std::string f = lower(flag->of_flag_ext);
      if (f == "sent") return Role::Sent;
      if (f == "drafts") return Role::Drafts;
      if (f == "archive") return Role::Archive;
      if (f == "trash") return Role::Trash;
      if (f == "junk") return Role::Spam;
      if (f == "all") return Role::All;
    }
  }
  // Servers without SPECIAL-USE: the names most of them use.
  std::string n = lower(name);
  if (n == "inbox") return Role::Inbox;
  if (n == "sent" || n == "sent items" || n == "sent messages") return Role::Sent;
  if (n == "drafts") return Role::Drafts;
  if (n == "archive") return Role::Archive;
  if (n == "trash" || n == "deleted items" || n == "deleted messages") return Role::Trash;
  if (n == "junk" || n == "spam" || n == "junk e-mail") return Role::Spam;
  return Role::Other;
}

// Milliseconds since 1970 in UTC. tm counts years from 1900 and months from 0; timegm, unlike
// mktime, ignores the local time zone.
std::int64_t epochMs(const mailimap_date_time& d) {
  std::tm t{};
  t.tm_year = d.dt_year - 1900;
  t.tm_mon = d.dt_month - 1;
  t.tm_mday = d.dt_day;
  t.tm_hour = d.dt_hour;
  t.tm_min = d.dt_min;
  t.tm_sec = d.dt_sec;
  // The zone comes as signed hhmm: +0130 is 130.
  int zone = d.dt_zone;
  // Division and remainder both keep the sign: 130 gives 60 + 30 = 90 minutes, -330 gives -180 -
  // 30 = -210. The offset is subtracted, so 12:00 at +0130 becomes 10:30 UTC.
  int offsetMinutes = (zone / 100) * 60 + zone % 100;
  return (static_cast<std::int64_t>(timegm(&t)) - offsetMinutes * 60) * 1000;
}

// Frees the set also when check() throws. It must not be copied, or the set would be freed twice.
struct SetGuard {
  mailimap_set* set;
  ~SetGuard() { mailimap_set_free(set); }
};

// The caller puts the result into a flag list, which then owns it. A keyword is duplicated with
// strdup because the library later releases it with free.
mailimap_flag* flagFor(const std::string& flag) {
  if (strcasecmp(flag.c_str(), "\\Seen") == 0) return mailimap_flag_new_seen();
  if (strcasecmp(flag.c_str(), "\\Deleted") == 0) return mailimap_flag_new_deleted();
  if (strcasecmp(flag.c_str(), "\\Flagged") == 0) return mailimap_flag_new_flagged();
  if (strcasecmp(flag.c_str(), "\\Draft") == 0) return mailimap_flag_new_draft();
  return mailimap_flag_new_flag_keyword(strdup(flag.c_str()));
}

// Only ever turns flags on, so it needs a fresh FetchedMessage. Flags without a case here, such as
// answered, are dropped.
void readFlags(const mailimap_msg_att_dynamic* dyn, FetchedMessage& m) {
  if (!dyn || !dyn->att_list) return;
  for (clistiter* it = clist_begin(dyn->att_list); it; it = clist_next(it)) {
    auto* ff = static_cast<mailimap_flag_fetch*>(clist_content(it));
    if (ff->fl_type != MAILIMAP_FLAG_FETCH_OTHER || !ff->fl_flag) continue;
    switch (ff->fl_flag->fl_type) {
      case MAILIMAP_FLAG_SEEN: m.seen = true; break;
      case MAILIMAP_FLAG_FLAGGED: m.flagged = true; break;
      case MAILIMAP_FLAG_DELETED: m.deleted = true; break;
      case MAILIMAP_FLAG_DRAFT: m.draft = true; break;
      case MAILIMAP_FLAG_KEYWORD: m.keywords.emplace_back(ff->fl_flag->fl_data.fl_keyword); break;
      default: break;
    }
  }
}

}  // namespace

// Matches exactly, in lower case; an unknown name gives no value rather than a default.
std::optional<Security> securityFrom(const std::string& name) {
  if (name == "tls") return Security::Tls;
  if (name == "starttls") return Security::StartTls;
  if (name == "none") return Security::None;
  return std::nullopt;
}

bool isLoopbackHost(const std::string& host) {
  if (lower(host) == "localhost" || host == "::1") return true;
  in_addr a{};
  return inet_pton(AF_INET, host.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

struct Session::Impl {
  mailimap* s = nullptr;
  std::string host;
  std::string keyPin;
  // Runs also when the Session constructor throws after creating impl_, so a failed login leaks no
  // handle. Logout needs a stream, which is missing when connecting failed.
  ~Impl() {
    if (s) {
      if (s->imap_stream) mailimap_logout(s);
      mailimap_free(s);
    }
  }
};

Session::Session(const Login& login) : impl_(std::make_unique<Impl>()) {
  const auto& server = login.server;
  // Decided before a socket is opened. Plain text takes both the caller's permission and a
  // loopback host.
  if (server.security == Security::None &&
      !(login.allowPlainOnLoopback && isLoopbackHost(server.host)))
    fail(Failure::NoTls, "plain connection refused");
  impl_->host = server.host;
  impl_->s = mailimap_new(0, nullptr);
  mailimap* s = impl_->s;
  mailimap_set_timeout(s, kTimeoutSeconds);
  auto port = static_cast<uint16_t>(server.port);
  int rc;
  if (server.security == Security::Tls) {
    rc = mailimap_ssl_connect_with_callback(s, server.host.c_str(), port, setServerName, &impl_->host);
  } else {
    rc = mailimap_socket_connect(s, server.host.c_str(), port);
  }
  if (rc != MAILIMAP_NO_ERROR_NON_AUTHENTICATED && rc != MAILIMAP_NO_ERROR_AUTHENTICATED &&
      rc != MAILIMAP_NO_ERROR) {
    // A TLS handshake against a plain server fails the same way as no server at all.
    fail(server.security == Security::Tls && rc == MAILIMAP_ERROR_SSL ? Failure::NoTls
                                                                       : Failure::Unreachable,
         "connect failed");
  }
  if (server.security == Security::StartTls) {
    // An absent STARTTLS ends the attempt; it does not fall back to plain text.
    if (!capabilityOf(s, "STARTTLS")) fail(Failure::NoTls, "the server offers no STARTTLS");
    rc = mailimap_socket_starttls_with_callback(s, setServerName, &impl_->host);
    if (rc != MAILIMAP_NO_ERROR) fail(Failure::NoTls, "STARTTLS failed");
    // What was said before TLS cannot be trusted.
    if (s->imap_connection_info && s->imap_connection_info->imap_capability) {
      mailimap_capability_data_free(s->imap_connection_info->imap_capability);
      s->imap_connection_info->imap_capability = nullptr;
    }
  }
  // Has to stay ahead of the login, or the password would reach a server whose certificate was not
  // checked yet.
  if (server.security != Security::None)
    impl_->keyPin = verifyCertificate(s->imap_stream, server.host, login.trustedCertificate);
  rc = mailimap_login(s, login.user.c_str(), login.password.c_str());
  // Both codes are reported as a wrong password, with the server's text as detail. Other errors go
  // through check().
  if (rc == MAILIMAP_ERROR_LOGIN || rc == MAILIMAP_ERROR_PROTOCOL)
    fail(Failure::WrongPassword, serverText(s));
  check(s, rc, "login");
}

Session::~Session() = default;

bool Session::hasCapability(const char* name) { return capabilityOf(impl_->s, name); }

// Empty unless the certificate was accepted only because the user trusts it.
const std::string& Session::trustedKeyPin() const { return impl_->keyPin; }

std::vector<Folder> Session::folders() {
  clist* list = nullptr;
  check(impl_->s, mailimap_list(impl_->s, "", "*", &list), "list");
  std::vector<Folder> out;
  for (clistiter* it = clist_begin(list); it; it = clist_next(it)) {
    auto* mb = static_cast<mailimap_mailbox_list*>(clist_content(it));
    bool selectable = !(mb->mb_flag && mb->mb_flag->mbf_type == MAILIMAP_MBX_LIST_FLAGS_SFLAG &&
                        mb->mb_flag->mbf_sflag == MAILIMAP_MBX_LIST_SFLAG_NOSELECT);
    // Folders marked \Noselect merely hold other folders and cannot be opened.
    if (!selectable) continue;
    std::string name = mb->mb_name;
    Role role = strcasecmp(name.c_str(), "INBOX") == 0 ? Role::Inbox : roleOf(mb, name);
    // Keeps the raw name beside the decoded one: the server knows the folder by its encoded form,
    // people read the other.
    out.push_back({name, decodeFolderName(name), role});
  }
  mailimap_list_result_free(list);
  return out;
}

// Makes the folder current for the later uid commands. Without selection info the state keeps its
// defaults.
FolderState Session::select(const std::string& folder) {
  check(impl_->s, mailimap_select(impl_->s, folder.c_str()), "select");
  const auto* info = impl_->s->imap_selection_info;
  FolderState st;
  if (info) {
    st.uidValidity = info->sel_uidvalidity;
    st.uidNext = info->sel_uidnext;
    st.exists = info->sel_exists;
  }
  return st;
}

std::vector<FetchedMessage> Session::fetch(std::uint32_t from, std::uint32_t most, bool withBodies) {
  // The range counts uids, not messages: from 101 and most 50 ask for 101 to 150, and gaps make
  // the answer shorter. With most at 0 the end is 0, which libetpan sends as "*", meaning up to
  // the last message.
  SetGuard set{mailimap_set_new_interval(from, most ? from + most - 1 : 0)};
  mailimap_fetch_type* type = mailimap_fetch_type_new_fetch_att_list_empty();
  mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_uid());
  mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_flags());
  // Without bodies, receivedMs and raw keep their defaults. Peeking matters here, since a normal
  // body fetch would mark the messages as seen on the server.
  if (withBodies) {
    mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_internaldate());
    mailimap_fetch_type_new_fetch_att_list_add(
        type, mailimap_fetch_att_new_body_peek_section(mailimap_section_new(nullptr)));
  }
  clist* result = nullptr;
  int rc = mailimap_uid_fetch(impl_->s, set.set, type, &result);
  mailimap_fetch_type_free(type);
  check(impl_->s, rc, "fetch");
  std::vector<FetchedMessage> out;
  for (clistiter* it = clist_begin(result); it; it = clist_next(it)) {
    auto* att = static_cast<mailimap_msg_att*>(clist_content(it));
    FetchedMessage m;
    // The server may list a message's items in any order, so each is recognised by its type.
    for (clistiter* i = clist_begin(att->att_list); i; i = clist_next(i)) {
      auto* item = static_cast<mailimap_msg_att_item*>(clist_content(i));
      if (item->att_type == MAILIMAP_MSG_ATT_ITEM_DYNAMIC) {
        readFlags(item->att_data.att_dyn, m);
      } else if (item->att_type == MAILIMAP_MSG_ATT_ITEM_STATIC) {
        auto* st = item->att_data.att_static;
        if (st->att_type == MAILIMAP_MSG_ATT_UID) m.uid = st->att_data.att_uid;
        if (st->att_type == MAILIMAP_MSG_ATT_INTERNALDATE && st->att_data.att_internal_date)
          m.receivedMs = epochMs(*st->att_data.att_internal_date);
        if (st->att_type == MAILIMAP_MSG_ATT_BODY_SECTION && st->att_data.att_body_section->sec_body_part)
          m.raw.assign(st->att_data.att_body_section->sec_body_part,
                       st->att_data.att_body_section->sec_length);
      }
    }
    // "n:*" also answers the last message when none has a uid from n on.
    if (m.uid >= from) out.push_back(std::move(m));
  }
  mailimap_fetch_list_free(result);
  return out;
}

// Covers the whole selected folder, uids 1 to "*", without dates or bodies.
std::vector<FetchedMessage> Session::flags() { return fetch(1, 0, false); }

void Session::setFlag(std::uint32_t uid, const std::string& flag, bool on) {
  SetGuard set{mailimap_set_new_single(uid)};
  mailimap_flag_list* list = mailimap_flag_list_new_empty();
  mailimap_flag_list_add(list, flagFor(flag));
  // The att takes over the list and the flag in it, so freeing att releases all three. The silent
  // forms ask the server not to echo the new flags.
  mailimap_store_att_flags* att = on ? mailimap_store_att_flags_new_add_flags_silent(list)
                                     : mailimap_store_att_flags_new_remove_flags_silent(list);
  int rc = mailimap_uid_store(impl_->s, set.set, att);
  mailimap_store_att_flags_free(att);
  check(impl_->s, rc, "store");
}

void Session::move(std::uint32_t uid, const std::string& target) {
  SetGuard set{mailimap_set_new_single(uid)};
  if (hasCapability("MOVE")) {
    check(impl_->s, mailimap_uid_move(impl_->s, set.set, target.c_str()), "move");
    return;
  }
  // Without MOVE the order protects the message: a failed copy throws here, before the original is
  // marked deleted.
  check(impl_->s, mailimap_uid_copy(impl_->s, set.set, target.c_str()), "copy");
  setFlag(uid, "\\Deleted", true);
  // UIDPLUS expunges only this message; without it a plain EXPUNGE also takes others the user
  // marked deleted elsewhere, which is what that flag asks for anyway.
  if (hasCapability("UIDPLUS"))
    check(impl_->s, mailimap_uid_expunge(impl_->s, set.set), "expunge");
  else
    check(impl_->s, mailimap_expunge(impl_->s), "expunge");
}

void Session::append(const std::string& folder, const std::string& message, bool seen) {
  mailimap_flag_list* flags = mailimap_flag_list_new_empty();
  if (seen) mailimap_flag_list_add(flags, mailimap_flag_new_seen());
  // No date is passed, so the server uses the time of arrival. The call only borrows the flag
  // list, which is freed before check() can throw.
  int rc = mailimap_append(impl_->s, folder.c_str(), flags, nullptr, message.data(), message.size());
  mailimap_flag_list_free(flags);
  check(impl_->s, rc, "append");
}

bool Session::waitForChange(int seconds) {
  mailimap* s = impl_->s;
  if (!hasCapability("IDLE")) {
    // Without IDLE this is a plain sleep, and the answer is true so that the caller looks for
    // itself.
    poll(nullptr, 0, seconds * 1000);
    return true;
  }
  check(s, mailimap_idle(s), "idle");
  // Data that arrived with the IDLE answer is already buffered.
  bool changed = s->imap_stream->read_buffer_len > 0;
  if (!changed) {
    pollfd p{mailimap_idle_get_fd(s), POLLIN, 0};
    // True means only that the server sent something within the time, not what it was. A timeout
    // gives false.
    changed = poll(&p, 1, seconds * 1000) > 0;
  }
  // IDLE has to be ended before the connection can take another command, whether or not something
  // arrived.
  check(s, mailimap_idle_done(s), "idle done");
  return changed;
}

// Decodes IMAP's modified UTF-7: "Entw&APw-rfe" becomes "Entwürfe" and "&-" a plain "&". A name
// that is malformed, with no closing "-" or a foreign character inside, comes back whole and
// unchanged.
std::string decodeFolderName(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '&') {
      out.push_back(name[i]);
      continue;
    }
    size_t end = name.find('-', i);
    if (end == std::string::npos) return name;
    if (end == i + 1) {
      out.push_back('&');
      i = end;
      continue;
    }
    // Modified base64 of UTF-16BE, with "," for "/".
    std::vector<std::uint16_t> units;
    // Each character adds 6 bits and each full 16 make a unit. For "APw" the values 0, 15 and 48
    // give 18 bits holding 1008; shifted right by 2 that is 252, "ü". The leftover padding bits
    // are dropped, and older bits pushed out of the top were already used.
    std::uint32_t bits = 0;
    int count = 0;
    for (size_t j = i + 1; j < end; ++j) {
      char c = name[j];
      int v = c >= 'A' && c <= 'Z'   ? c - 'A'
              : c >= 'a' && c <= 'z' ? c - 'a' + 26
              : c >= '0' && c <= '9' ? c - '0' + 52
              : c == '+'             ? 62
              : c == ','             ? 63
                                     : -1;
      if (v < 0) return name;
      bits = (bits << 6) | static_cast<std::uint32_t>(v);
      count += 6;
      if (count >= 16) {
        count -= 16;
        units.push_back(static_cast<std::uint16_t>((bits >> count) & 0xFFFF));
      }
    }
    for (size_t k = 0; k < units.size(); ++k) {
      std::uint32_t cp = units[k];
      // Characters beyond 0xFFFF come as two units: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
      // = 0x1F600. The ++k consumes the second unit.
      if (cp >= 0xD800 && cp <= 0xDBFF && k + 1 < units.size()) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++k] - 0xDC00);
      }
      tarvel::text::appendUtf8(static_cast<char32_t>(cp), out);
    }
    // Stands on the closing "-", which the loop's own increment then skips.
    i = end;
  }
  return out;
}

}  // namespace tarvel::ls::imap
