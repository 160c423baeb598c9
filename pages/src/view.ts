/** What the content area shows; a setlist view also names its setlist. */
export type View = 'library' | 'browse' | 'duplicates' | 'setlist' | 'settings';
