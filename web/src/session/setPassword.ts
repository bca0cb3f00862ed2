// Setting or changing the password of the signed-in user (Settings → Account).

import { t } from "../i18n";
import { setPassword as savePassword } from "../service/api";
import { ServiceError } from "../service/request";
import { toasts } from "../toast/ToastStore";

export type Notify = (message: string, durationMs: number) => void;

const showToast: Notify = (message, durationMs) => {
  toasts.push({ message, durationMs });
};

export const PASSWORD_MIN_LENGTH = 8;

// A wrong current password and a sign-in back-off say what to do; other failures do not.
const TOLD_BY_SERVICE = new Set([403, 429]);

/**
 * True when the password was saved; the caller then clears its fields. The service asks for the
 * current password when the account has one (`user.hasPassword`).
 */
export async function setPassword(
  text: string,
  currentPassword = "",
  notify: Notify = showToast,
): Promise<boolean> {
  const password = text.trim();
  if (password.length < PASSWORD_MIN_LENGTH) {
    notify(t("auth.passwordTooShort"), 2800);
    return false;
  }
  try {
    await savePassword(password, currentPassword);
  } catch (failure) {
    const told = failure instanceof ServiceError && TOLD_BY_SERVICE.has(failure.status);
    notify(told ? failure.message : t("settings.account.passwordSaveFailed"), 2800);
    return false;
  }
  notify(t("settings.account.passwordSaved"), 2600);
  return true;
}
