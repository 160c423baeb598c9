const nonTextInputs = new Set(['checkbox', 'radio', 'range', 'button', 'submit', 'reset', 'color', 'file', 'image']);

/** Whether a key event comes from a place that takes typing: text inputs, text areas, selects, editable elements. */
export function isField(target: EventTarget | null): target is HTMLElement {
  if (!(target instanceof HTMLElement)) return false;
  if (target instanceof HTMLInputElement) return !nonTextInputs.has(target.type);
  return target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement || target.isContentEditable;
}

/** The next selection for an arrow key: the first visible song when none is selected there, else one step, clamped. */
export function stepSelection(
  visible: readonly { id: string }[],
  selected: string | null,
  step: 1 | -1,
): string | null {
  if (visible.length === 0) return null;
  const at = selected === null ? -1 : visible.findIndex((song) => song.id === selected);
  if (at < 0) return visible[0]!.id;
  return visible[Math.min(Math.max(at + step, 0), visible.length - 1)]!.id;
}
