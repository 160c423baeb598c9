// Checkbox selection of library songs. The checked set keeps checking order.
// The visible list is passed as it is shown: anything with an id.

type Visible = readonly { id: string }[];

const indexOfId = (visible: Visible, id: string) => visible.findIndex((song) => song.id === id);

/**
 * A checkbox click. With Shift, and with the anchor and the clicked song both
 * visible, every visible song between them is checked (nothing is unchecked);
 * otherwise the clicked song toggles.
 */
export function clickCheckbox(
  checked: ReadonlySet<string>,
  anchor: string | null,
  id: string,
  shift: boolean,
  visible: Visible,
): Set<string> {
  const next = new Set(checked);
  const from = shift && anchor !== null ? indexOfId(visible, anchor) : -1;
  const to = from >= 0 ? indexOfId(visible, id) : -1;
  if (to >= 0) {
    const [low, high] = from <= to ? [from, to] : [to, from];
    for (let i = low; i <= high; i++) next.add(visible[i]!.id);
  } else if (next.has(id)) {
    next.delete(id);
  } else {
    next.add(id);
  }
  return next;
}

export interface HeaderCheck {
  checked: boolean;
  mixed: boolean;
}

export function headerCheck(checked: ReadonlySet<string>, visible: Visible): HeaderCheck {
  const all = visible.length > 0 && visible.every((song) => checked.has(song.id));
  return { checked: all, mixed: !all && checked.size > 0 };
}

/** The header checkbox: unchecks the visible songs when all are checked, else checks them all. */
export function clickHeaderCheckbox(checked: ReadonlySet<string>, visible: Visible): Set<string> {
  if (headerCheck(checked, visible).checked) {
    const next = new Set(checked);
    visible.forEach((song) => next.delete(song.id));
    return next;
  }
  return checkAll(checked, visible);
}

export function checkAll(checked: ReadonlySet<string>, visible: Visible): Set<string> {
  const next = new Set(checked);
  visible.forEach((song) => next.add(song.id));
  return next;
}

/** Checked ids that are still in the library; the same set when nothing left. */
export function keepLibraryChecks(checked: ReadonlySet<string>, libraryIds: ReadonlySet<string>): ReadonlySet<string> {
  for (const id of checked) {
    if (!libraryIds.has(id)) return new Set([...checked].filter((kept) => libraryIds.has(kept)));
  }
  return checked;
}
