/** A failure the user should see until dismissed, with a way to try again where that makes sense. */
export interface ErrorNotice {
  id: number;
  text: string;
  retry?: () => void;
}

/** The error's own words, or a plain fallback when the rejection carried none. */
export function errorText(error: unknown): string {
  const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  return message.trim() === '' ? 'unknown error' : message.trim();
}

/** "What failed: why. What to do." */
export function failureText(what: string, error: unknown, todo: string): string {
  const why = errorText(error).replace(/[.\s]+$/, '');
  return `${what}: ${why}. ${todo}`;
}

/** Adds a notice; one with the same text replaces the older one, so a repeated failure shows once. */
export function withNotice(list: readonly ErrorNotice[], notice: ErrorNotice): ErrorNotice[] {
  return [...list.filter((other) => other.text !== notice.text), notice];
}

export function withoutNotice(list: readonly ErrorNotice[], id: number): ErrorNotice[] {
  return list.filter((notice) => notice.id !== id);
}
