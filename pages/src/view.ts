/** What the content area shows. */
export type View = 'library' | 'settings';
