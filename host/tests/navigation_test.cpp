/*
 * Checks, as tables of input and expected result, how addresses are sorted: stay in the window, go
 * to the system's own programs, or be ignored. Navigation in the main window and requests for a
 * new window follow different rules. The same file covers the origin text derived from an address
 * and the trimming of mail links.
 */
#include <gtest/gtest.h>

#include "core/navigation.hpp"
#include "core/url.hpp"

using tarvel::host::NavigationAction;

TEST(Navigation, TopLevelRule) {
  struct Row {
    const char* url;
    NavigationAction expected;
  };
  const Row rows[] = {
      {"https://example.com/login", NavigationAction::open_external},
      {"http://accounts.example.org:8080/x?y#z", NavigationAction::open_external},
      {"HTTPS://EXAMPLE.COM", NavigationAction::open_external},
      {"http://localhost:8787/api/health", NavigationAction::allow},
      {"http://LOCALHOST:5175/", NavigationAction::allow},
      {"http://127.0.0.1:8787/", NavigationAction::allow},
      {"http://0.0.0.0/", NavigationAction::allow},
      {"http://app/index.html", NavigationAction::allow},
      {"tarvel-app://app/index.html", NavigationAction::allow},
      {"mailto:someone@example.com", NavigationAction::open_external},
      {"tel:+31201234567", NavigationAction::open_external},
      {"file:///etc/passwd", NavigationAction::allow},
      {"data:text/html,hi", NavigationAction::allow},
      {"about:blank", NavigationAction::allow},
      {"", NavigationAction::allow},
      // Look-alikes of the local hosts are outside addresses.
      {"https://localhost.example.com/", NavigationAction::open_external},
      {"https://127.0.0.1.nip.io/", NavigationAction::open_external},
      {"https://localhost@example.com/", NavigationAction::open_external},
      {"https://example.com\\@localhost/", NavigationAction::open_external},
      {"http://user:pw@localhost:8787/", NavigationAction::allow},
  };
  for (const auto& row : rows)
    EXPECT_EQ(tarvel::host::decide_navigation(row.url), row.expected) << row.url;
}

TEST(Navigation, NewWindowsNeverOpenInside) {
  using tarvel::host::decide_new_window;
  EXPECT_EQ(decide_new_window("https://example.com/doc.pdf"), NavigationAction::open_external);
  // The main window may load this same address; as a new window it goes outside.
  EXPECT_EQ(decide_new_window("http://localhost:8787/"), NavigationAction::open_external);
  EXPECT_EQ(decide_new_window("mailto:a@b.nl"), NavigationAction::open_external);
  // Schemes that are neither web nor mail are dropped here, not handed to the system.
  EXPECT_EQ(decide_new_window("blob:tarvel-app://app/1234"), NavigationAction::ignore);
  EXPECT_EQ(decide_new_window("file:///tmp/x"), NavigationAction::ignore);
  EXPECT_EQ(decide_new_window("javascript:alert(1)"), NavigationAction::ignore);
}

TEST(Url, Origins) {
  using tarvel::host::origin_of;
  EXPECT_EQ(origin_of("tarvel-app://app/index.html"), "tarvel-app://app");
  EXPECT_EQ(origin_of("http://localhost:5175/src/main.tsx"), "http://localhost:5175");
  // 443 is the default port for https, so it is left out and both spellings give one origin.
  EXPECT_EQ(origin_of("https://example.com:443/x"), "https://example.com");
  // The brackets around an IPv6 address are not kept.
  EXPECT_EQ(origin_of("http://[::1]:8787/"), "http://::1:8787");
  // An address without a host has no usable origin and gives the text "null", as browsers do.
  EXPECT_EQ(origin_of("about:blank"), "null");
  EXPECT_EQ(origin_of(""), "null");
}

TEST(Navigation, MailtoPassesOnlyAddressesAndMessageFields) {
  struct Row {
    const char* url;
    const char* passed;
  };
  // Field names are compared after percent-decoding and without regard to case: `%61ttach` reads
  // as `attach` and is dropped, `CC` stays as written. Empty pieces between `&` and the fragment
  // go too, and if no field survives the `?` goes as well. Kept fields are passed on unchanged,
  // and addresses that are not mailto are left alone.
  const Row rows[] = {
      {"mailto:a@b.nl", "mailto:a@b.nl"},
      {"mailto:a@b.nl?subject=Hoi&body=Tot%20zo", "mailto:a@b.nl?subject=Hoi&body=Tot%20zo"},
      {"mailto:?to=a@b.nl&CC=c@d.nl&bcc=e@f.nl", "mailto:?to=a@b.nl&CC=c@d.nl&bcc=e@f.nl"},
      {"mailto:a@b.nl?attach=/home/u/.ssh/id_rsa&subject=x", "mailto:a@b.nl?subject=x"},
      {"mailto:a@b.nl?subject=x&attachment=file:///etc/passwd", "mailto:a@b.nl?subject=x"},
      {"mailto:a@b.nl?%61ttach=/etc/shadow&body=b", "mailto:a@b.nl?body=b"},
      {"mailto:a@b.nl?in-reply-to=%3Cx%3E&x-header=1", "mailto:a@b.nl"},
      {"MAILTO:a@b.nl?Subject=x#frag", "MAILTO:a@b.nl?Subject=x"},
      {"mailto:a@b.nl?&&subject&body=", "mailto:a@b.nl?subject&body="},
      {"https://example.com/?attach=x", "https://example.com/?attach=x"},
  };
  for (const auto& row : rows) EXPECT_EQ(tarvel::host::mailto_passed_on(row.url), row.passed) << row.url;
}
