/** The user's locale order at base strength: letters compare equal regardless of case and accents. */
export const collator = new Intl.Collator(undefined, { sensitivity: 'base' });
