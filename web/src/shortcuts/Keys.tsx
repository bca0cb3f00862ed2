// Bindings as key caps: bindings separated by "of", steps by "dan", keys of a step by "+".

import { Fragment, useMemo } from "react";

import { call } from "../engine";
import { useT } from "../i18n";

export function Keys({ bindings }: { bindings: readonly string[] }) {
  const t = useT();
  const shown = useMemo(() => call("shortcuts.format", { bindings: [...bindings] }), [bindings]);
  return (
    <span className="shortcut-keys">
      {shown.bindings.map((steps, b) => (
        <Fragment key={b}>
          {b > 0 && <span className="shortcut-keys__word">{t("shortcuts.or")}</span>}
          {steps.map((keys, s) => (
            <Fragment key={s}>
              {s > 0 && <span className="shortcut-keys__word">{t("shortcuts.then")}</span>}
              {keys.map((key, k) => (
                <Fragment key={k}>
                  {k > 0 && "+"}
                  <kbd>{key}</kbd>
                </Fragment>
              ))}
            </Fragment>
          ))}
        </Fragment>
      ))}
    </span>
  );
}
