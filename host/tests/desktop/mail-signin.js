// First start for the mail check (TARVEL_HOST_TEST_SCRIPT): leaves a signed-in user's token where
// the interface looks for it at the next start. The shell script prepends `const TOKEN = ...;`.
const started = Date.now();
while (document.documentElement.dataset.engine !== "ready" && Date.now() - started < 30000)
  await new Promise((r) => setTimeout(r, 100));
localStorage.setItem("tarvel_session_token", TOKEN);
localStorage.setItem("tarvel_welcomed", "1");
return { stored: localStorage.getItem("tarvel_session_token") === TOKEN };
