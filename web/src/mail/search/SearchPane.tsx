// The list column with search: the bar on top, then the folder's list or, while a search or a
// label filter is on, the search results; the filter builder above everything when open.

import "./search.css";

import type { ReactNode } from "react";

import { FilterBuilder } from "./FilterBuilder";
import { SearchBar } from "./SearchBar";
import { SearchResults } from "./SearchResults";
import { useSearchStore } from "./searchStore";

export interface SearchPaneProps {
  label: string | null;
  onClearLabel: () => void;
  /** A filter from the builder is shown over the inbox. */
  onShowInbox: () => void;
  selectedThreadId: string | null;
  onSelect: (id: string) => void;
  /** The list shown without a search. */
  children: ReactNode;
  /** Above the results: the list's toolbar (saving the search, clearing the filter). */
  toolbar?: ReactNode;
}

export function SearchPane(props: SearchPaneProps) {
  const searching = useSearchStore((s) => s.query.trim() !== "") || props.label !== null;
  return (
    <div className="search-pane">
      <SearchBar label={props.label} onClearLabel={props.onClearLabel} />
      {searching && props.toolbar}
      {searching ? (
        <SearchResults
          label={props.label}
          selectedThreadId={props.selectedThreadId}
          onSelect={props.onSelect}
        />
      ) : (
        props.children
      )}
      <FilterBuilder onApply={props.onShowInbox} />
    </div>
  );
}
