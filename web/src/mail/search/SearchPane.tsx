// The list column with search: the bar on top, then the thread list (which shows the results
// while a search or a label filter is on); the filter builder above everything when open.

import "./search.css";

import type { ReactNode } from "react";

import { FilterBuilder } from "./FilterBuilder";
import { SearchBar } from "./SearchBar";

export interface SearchPaneProps {
  label: string | null;
  onClearLabel: () => void;
  /** A filter from the builder is shown over the inbox. */
  onShowInbox: () => void;
  /** The thread list. */
  children: ReactNode;
}

export function SearchPane(props: SearchPaneProps) {
  return (
    <div className="search-pane">
      <SearchBar label={props.label} onClearLabel={props.onClearLabel} />
      {props.children}
      <FilterBuilder onApply={props.onShowInbox} />
    </div>
  );
}
