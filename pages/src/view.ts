/** What the content area shows. */
export type View = 'library' | 'duplicates' | 'settings';
