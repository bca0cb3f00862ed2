// The label tree of the sidebar: every label and every prefix of one, with the number of inbox
// threads under it. A row filters the list by its path, takes a sub-label, is deleted with two
// clicks within 4 seconds, and labels the threads dropped on it.

import { type DragEvent, useEffect, useRef, useState } from "react";

import { type LabelNode, providerLabels } from "../../engine";
import { useT } from "../../i18n";
import {
  currentProviderKind,
  dropOnLabel,
  labelsStore,
  THREAD_DRAG_TYPE,
  type TriageContext,
  useCreateLabel,
  useLabels,
} from "../../mail";
import { activeAccountOf, useAccounts } from "../../settings";
import { toasts } from "../../toast/ToastStore";
import { useUiStore } from "../navigation/UiStore";

const ARMED_MS = 4_000;
const BLUR_COMMIT_MS = 100;

/** The new-label field: Enter commits, Escape closes, leaving it commits after 100 ms. */
function NewLabelInput({
  parent,
  depth,
  onClose,
}: {
  parent: string | null;
  depth: number;
  onClose: () => void;
}) {
  const t = useT();
  const create = useCreateLabel();
  const providerType = useAccounts((s) => activeAccountOf(s)?.providerType);
  const done = useRef(false);
  const commit = (text: string) => {
    if (done.current) return;
    done.current = true;
    onClose();
    const name = text.trim();
    if (name === "") return;
    const path = parent ? `${parent}/${name}` : name;
    labelsStore().getState().addLabel(path);
    // The demo's labels live on this machine only: there is no mailbox to make them in.
    if (currentProviderKind() === "demo") return;
    create.mutate(path, {
      onSuccess: ({ errors }) => {
        if (errors.length === 0) return;
        const key =
          errors.length === 1 ? "sidebar.labelCreatedPartlyOne" : "sidebar.labelCreatedPartly";
        toasts.push({ message: t(key, { name: path, count: errors.length }), durationMs: 4_000 });
      },
      onError: (error) =>
        toasts.push({
          message: t("sidebar.labelCreateFailed", {
            name: path,
            provider: providerLabels[providerType === "outlook" ? "outlook" : "gmail"],
            message: error.message.trim() || t("sidebar.labelCreateUnknownError"),
          }),
          durationMs: 4_500,
        }),
    });
  };
  return (
    <li className="label-row" style={{ paddingInlineStart: 10 + 14 * depth }}>
      <span className="label-row__dot" style={{ background: "#8a8e98" }} />
      <input
        className="label-row__input"
        autoFocus
        aria-label={t("sidebar.newLabel")}
        placeholder={t(parent ? "sidebar.subLabelPlaceholder" : "sidebar.labelPlaceholder")}
        onKeyDown={(event) => {
          if (event.key === "Enter") commit(event.currentTarget.value);
          if (event.key === "Escape") {
            done.current = true;
            onClose();
          }
        }}
        onBlur={(event) => {
          const value = event.currentTarget.value;
          setTimeout(() => commit(value), BLUR_COMMIT_MS);
        }}
      />
    </li>
  );
}

function LabelRow({
  node,
  ctx,
  collapsed,
  onAddChild,
}: {
  node: LabelNode;
  ctx: TriageContext;
  collapsed: boolean;
  onAddChild: () => void;
}) {
  const t = useT();
  const active = useUiStore((s) => s.activeLabel === node.path);
  const color = useLabels((s) => s.getColor(node.path));
  const [armed, setArmed] = useState(false);
  const [over, setOver] = useState(false);
  useEffect(() => {
    if (!armed) return;
    const timer = setTimeout(() => setArmed(false), ARMED_MS);
    return () => clearTimeout(timer);
  }, [armed]);
  const accepts = (event: DragEvent) => event.dataTransfer.types.includes(THREAD_DRAG_TYPE);
  const deleteTitle =
    node.descendants > 0
      ? t(node.descendants === 1 ? "sidebar.labelDeleteSub" : "sidebar.labelDeleteSubs", {
          name: node.path,
          count: node.descendants,
        })
      : t("sidebar.labelDeleteOne", { name: node.path });
  return (
    <li
      className="label-row"
      data-active={active || undefined}
      data-drop={over || undefined}
      style={{ paddingInlineStart: 10 + 14 * node.depth }}
      onDragOver={(event) => {
        if (!accepts(event)) return;
        event.preventDefault();
        event.dataTransfer.dropEffect = "copy";
        setOver(true);
      }}
      onDragLeave={() => setOver(false)}
      onDrop={(event) => {
        setOver(false);
        if (!accepts(event)) return;
        event.preventDefault();
        void dropOnLabel(ctx, node.path, event.dataTransfer);
      }}
    >
      {node.children > 0 ? (
        <button
          type="button"
          className="label-row__twirl"
          aria-label={t(collapsed ? "sidebar.labelExpand" : "sidebar.labelCollapse")}
          aria-expanded={!collapsed}
          onClick={() => labelsStore().getState().toggleNode(node.path)}
        >
          {collapsed ? "▸" : "▾"}
        </button>
      ) : (
        <span className="label-row__twirl" title={t("sidebar.labelNoChildren")} />
      )}
      <button
        type="button"
        className="label-row__name"
        aria-pressed={active}
        onClick={() => useUiStore.getState().setActiveLabel(active ? null : node.path)}
      >
        <span className="label-row__dot" style={{ background: color }} />
        <span className="label-row__text">{node.name}</span>
        {node.count > 0 && <span className="nav-count">{node.count}</span>}
      </button>
      <button
        type="button"
        className="label-row__action"
        title={t("sidebar.addSubLabel")}
        aria-label={t("sidebar.addSubLabel")}
        onClick={onAddChild}
      >
        +
      </button>
      <button
        type="button"
        className="label-row__action"
        data-armed={armed || undefined}
        title={armed ? deleteTitle : t("sidebar.labelDelete")}
        aria-label={armed ? deleteTitle : t("sidebar.labelDelete")}
        onClick={() => {
          if (!armed) {
            setArmed(true);
            return;
          }
          if (useUiStore.getState().activeLabel === node.path) {
            useUiStore.getState().setActiveLabel(null);
          }
          labelsStore().getState().removeLabel(node.path);
        }}
      >
        {armed
          ? `${t("sidebar.labelSure")}${node.descendants > 0 ? ` (${node.descendants} sub)` : ""}`
          : "×"}
      </button>
    </li>
  );
}

export function LabelTree({
  nodes,
  ctx,
  adding,
  setAdding,
}: {
  nodes: LabelNode[];
  ctx: TriageContext;
  adding: string | null | undefined;
  setAdding: (parent: string | null | undefined) => void;
}) {
  const t = useT();
  const collapsedNodes = useLabels((s) => s.collapsedNodes);
  const hidden = (node: LabelNode): boolean => {
    let parent = node.parent;
    while (parent !== "") {
      if (collapsedNodes[parent]) return true;
      parent = parent.includes("/") ? parent.slice(0, parent.lastIndexOf("/")) : "";
    }
    return false;
  };
  const close = () => setAdding(undefined);
  return (
    <ul className="label-tree">
      {adding === null && <NewLabelInput parent={null} depth={0} onClose={close} />}
      {nodes.length === 0 && adding !== null && (
        <li>
          <button type="button" className="nav-list__item" onClick={() => setAdding(null)}>
            {t("sidebar.newLabelEmpty")}
          </button>
        </li>
      )}
      {nodes.map((node) =>
        hidden(node) ? null : (
          <LabelBranch
            key={node.path}
            node={node}
            ctx={ctx}
            collapsed={collapsedNodes[node.path] === true}
            adding={adding === node.path}
            onAddChild={() => setAdding(node.path)}
            onClose={close}
          />
        ),
      )}
    </ul>
  );
}

function LabelBranch({
  node,
  ctx,
  collapsed,
  adding,
  onAddChild,
  onClose,
}: {
  node: LabelNode;
  ctx: TriageContext;
  collapsed: boolean;
  adding: boolean;
  onAddChild: () => void;
  onClose: () => void;
}) {
  return (
    <>
      <LabelRow node={node} ctx={ctx} collapsed={collapsed} onAddChild={onAddChild} />
      {adding && <NewLabelInput parent={node.path} depth={node.depth + 1} onClose={onClose} />}
    </>
  );
}
