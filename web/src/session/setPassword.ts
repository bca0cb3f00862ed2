// Setting a password for the signed-in user (settings and the welcome screen).

import { setPassword as savePassword } from "../service/api";
import { toasts } from "../toast/ToastStore";

export type Notify = (message: string, durationMs: number) => void;

const showToast: Notify = (message, durationMs) => {
  toasts.push({ message, durationMs });
};

export const PASSWORD_MIN_LENGTH = 8;

/** True when the password was saved; the caller then clears its field. */
export async function setPassword(text: string, notify: Notify = showToast): Promise<boolean> {
  const password = text.trim();
  if (password.length < PASSWORD_MIN_LENGTH) {
    notify("Een wachtwoord moet minimaal 8 tekens zijn.", 2800);
    return false;
  }
  try {
    await savePassword(password);
  } catch {
    notify("Wachtwoord opslaan mislukt.", 2800);
    return false;
  }
  notify("Wachtwoord opgeslagen.", 2600);
  return true;
}
